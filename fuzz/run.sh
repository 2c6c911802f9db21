#!/usr/bin/env bash
# Builds the project-loader fuzz target with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer (CMake target ProjectLoader_fuzz in a tree of
# its own), and runs it on the project fixtures as seeds.
# Usage: fuzz/run.sh [seconds]   (default 60). Build and corpus live in
# build-fuzz/; the fixtures are only read. Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus"

CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g" \
    -DORV_FUZZ=ON -DORV_SANITIZE=address -DORV_WITH_QT=OFF -DORV_WITH_BENCH=OFF -DORV_TEST_DIRS=none >/dev/null
cmake --build "$out" -j "$(nproc)" --target ProjectLoader_fuzz

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:max_malloc_fill_size=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/fuzz/ProjectLoader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/project.dict -artifact_prefix="$out/" \
    "$out/corpus" tests/project/fixtures
