# What each stage costs: wall seconds and the CPU seconds (user + system) of
# the commands it ran, printed at the end, so that a change that adds a build
# or a slow suite shows in the figures.
stage_times=$(mktemp)
trap 'rm -f "$stage_times"' EXIT
stage_cpu() {
    # The children's user and system time so far, from the shell's `times`,
    # which must run in this shell: a subshell has no children of its own.
    times >"$stage_times"
    cpu_now=$(awk 'NR == 2 { n = split($0, f, " "); s = 0;
        for (i = 1; i <= n; i++) { split(f[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
        printf "%d\n", s }' "$stage_times")
}
stages=()
stage_name=
stage() {
    stage_end
    stage_name=$1
    stage_wall0=$SECONDS
    stage_cpu
    stage_cpu0=$cpu_now
    echo "== $1"
}
stage_end() {
    [ -n "$stage_name" ] || return 0
    stage_cpu
    stages+=("$(printf '%-40s %6d s wall %7d CPU-s' "$stage_name" $((SECONDS - stage_wall0)) $((cpu_now - stage_cpu0)))")
    echo "== done: ${stages[-1]}"
    stage_name=
}
stage_report() {
    stage_end
    stage_cpu
    echo "== what the stages cost (CPU-s: user + system)"
    printf '%s\n' "${stages[@]}"
    printf '%-40s %6d s wall %7d CPU-s\n' "all" "$SECONDS" "$cpu_now"
}
