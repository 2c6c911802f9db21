#!/usr/bin/env bash
# Runs the README's run command (scripts/run.sh) as a new user would, on a
# program folder of its own and offscreen: it must build, install and start
# orv on the default project, orv must give every monitor a result, and a
# "close" on orv's local socket must end it cleanly. Fails when a step fails
# or takes longer than its limit.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-runcheck.XXXXXX")
orv_pid=
cleanup() {
    if [ -n "$orv_pid" ] && kill -0 "$orv_pid" 2>/dev/null; then
        kill -KILL "$orv_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A runtime folder of its own, so the close socket is this run's and no other
# orv of the user is asked to close.
mkdir -m 0700 "$work/runtime"
log=$work/run.log
build_limit=${ORV_RUNCHECK_BUILD_LIMIT:-3600}
check_limit=${ORV_RUNCHECK_LIMIT:-180}

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" ORV_REPORT_ALL_CHECKED=1 \
    ./scripts/run.sh "$work/orvanta" >"$log" 2>&1 &
orv_pid=$!

# run.sh ends by exec'ing orv, so the same process is orv once it is up.
waited=0
started=
while ! grep -q "all_checked monitors=" "$log"; do
    if ! kill -0 "$orv_pid" 2>/dev/null; then
        echo "check-run: the run command ended before orv had checked every monitor:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    if [ -z "$started" ] && [ -x "$work/orvanta/orv" ] && [ -S "$work/runtime/TFrmMainORV" ]; then
        started=$waited
    fi
    limit=$build_limit
    [ -n "$started" ] && limit=$((started + check_limit))
    if [ "$waited" -ge "$limit" ]; then
        echo "check-run: no result for every monitor within the limit (${waited} s):" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
grep "all_checked monitors=" "$log"

# The window's ordinary close path, as orvservice asks for it.
python3 - "$work/runtime/TFrmMainORV" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(30)
s.connect(sys.argv[1])
s.sendall(b"close\n")
s.close()
PY
for _ in $(seq 1 60); do
    kill -0 "$orv_pid" 2>/dev/null || break
    sleep 1
done
if kill -0 "$orv_pid" 2>/dev/null; then
    echo "check-run: orv did not end within 60 s of the close request" >&2
    tail -n 40 "$log" >&2
    exit 1
fi
status=0
wait "$orv_pid" || status=$?
orv_pid=
if [ "$status" -ne 0 ]; then
    echo "check-run: orv ended with status $status" >&2
    tail -n 40 "$log" >&2
    exit 1
fi
# An install over the program folder keeps the project the user has there.
echo "<!-- the user's own edit -->" >>"$work/orvanta/default.xml"
cmake --install build-run --prefix "$work/orvanta" >/dev/null
if ! grep -q "the user's own edit" "$work/orvanta/default.xml"; then
    echo "check-run: an install over the program folder replaced the project in it (default.xml)" >&2
    exit 1
fi
echo "check-run: the run command built, started and closed orv on the default project"
