#!/usr/bin/env bash
# Runs every test: the normal build with the windows, then the libraries'
# and the windows' tests under AddressSanitizer with UndefinedBehaviorSanitizer,
# then the threaded libraries under ThreadSanitizer, then a short fuzzing run
# of the project loader. Build trees live in build/, build-asan/, build-tsan/.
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

echo "== normal build and tests"
# No optimisation and no debug information: the tests run fast enough and
# the build stays within CI's time on two cores.
run_suite build -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DORV_WITH_BENCH=OFF

echo "== AddressSanitizer and UndefinedBehaviorSanitizer (the libraries and the windows)"
# The window tests (orv's app, forms and views, and Planwright's) join the
# libraries in one tree, so the libraries are built once for both. The
# windows add about 20 CPU-minutes (the Qt code and its test programs built,
# the window tests run whole: File New and Open while checks run, group
# removal with its map lines, the scan wizard among them): some 10 minutes on
# CI's two cores, the whole test command near 20.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O0 -g1" -DORV_SANITIZE=address -DORV_WITH_QT=ON -DORV_WITH_BENCH=OFF \
    "-DORV_TEST_DIRS=platform;common;logs;model;discovery;monitoring;project;actions;update;planwright/core;app;forms;views;planwright;orvservice"

echo "== ThreadSanitizer (the threaded libraries: foundation, model, logs, discovery, engine, actions)"
# TSan cannot map its shadow memory under the kernel's widest address
# randomisation; running without randomisation avoids that.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R bash -c "$(declare -f run_suite); jobs=$jobs; run_suite build-tsan -DCMAKE_BUILD_TYPE=None \"-DCMAKE_CXX_FLAGS=-O1 -g1\" -DORV_SANITIZE=thread -DORV_WITH_QT=OFF -DORV_WITH_BENCH=OFF \"-DORV_TEST_DIRS=platform;common;model;logs;discovery;monitoring;actions;update\""

echo "== fuzzing the project loader (libFuzzer, 30 s)"
./fuzz/run.sh 30

echo "== all tests passed"
