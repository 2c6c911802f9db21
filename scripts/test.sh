#!/usr/bin/env bash
# Runs every test: every test folder (the libraries, the windows and the
# three programs) under AddressSanitizer with UndefinedBehaviorSanitizer,
# then the threaded libraries under ThreadSanitizer, then the README's run
# command on a program folder of its own, then a short fuzzing run of the
# project loader. Build trees live in build-asan/, build-tsan/ and build-run/.
# Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

echo "== every test under AddressSanitizer and UndefinedBehaviorSanitizer"
# One tree for every test folder, built without optimisation like a plain
# test build: the sanitized run is the suite. A separate plain build of the
# same tests ran the same files again and cost a third of the command's CPU
# (about 1,900 of 5,400 CPU-s), which CI's two cores cannot spare.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O0 -g1" -DORV_SANITIZE=address -DORV_WITH_QT=ON -DORV_WITH_BENCH=OFF -DORV_WERROR=ON

echo "== ThreadSanitizer (the threaded libraries: foundation, model, logs, discovery, engine, actions)"
# TSan cannot map its shadow memory under the kernel's widest address
# randomisation; running without randomisation avoids that.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R bash -c "$(declare -f run_suite); jobs=$jobs; run_suite build-tsan -DCMAKE_BUILD_TYPE=None \"-DCMAKE_CXX_FLAGS=-O1 -g1\" -DORV_SANITIZE=thread -DORV_WITH_QT=OFF -DORV_WITH_BENCH=OFF -DORV_WERROR=ON \"-DORV_TEST_DIRS=platform;common;model;logs;discovery;monitoring;actions;update\""

echo "== the run command: build, install and start orv on the default project, then close it"
# The README's run command itself (optimised, warnings as errors), on a
# program folder of its own, offscreen.
ORV_WERROR=ON ./scripts/check-run.sh

echo "== fuzzing the project loader (libFuzzer, 30 s)"
./fuzz/run.sh 30

echo "== all tests passed"
