#!/usr/bin/env bash
# Runs every test: every test folder (the libraries, the windows and the
# three programs) under AddressSanitizer with UndefinedBehaviorSanitizer,
# then the threaded libraries under ThreadSanitizer, then the README's run
# command on a program folder of its own, then a short fuzzing run of the
# project loader. Build trees live in build-asan/, build-tsan/ and build-run/.
# Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/stage-times.sh
stage "installing what is missing"
./scripts/install-deps.sh
jobs=$(nproc)
build_tree() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

stage "AddressSanitizer/UBSan: build"
# One tree for every test folder, built without optimisation like a plain
# test build: the sanitized run is the suite. A separate plain build of the
# same tests ran the same files again and cost a third of the command's CPU
# (about 1,900 of 5,400 CPU-s), which CI's two cores cannot spare.
build_tree build-asan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O0 -g1" -DORV_SANITIZE=address -DORV_WITH_QT=ON -DORV_WITH_BENCH=OFF -DORV_WERROR=ON
stage "AddressSanitizer/UBSan: every test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

stage "ThreadSanitizer: build (threaded libraries)"
# The threaded libraries: foundation, model, logs, discovery, engine, actions.
build_tree build-tsan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DORV_SANITIZE=thread -DORV_WITH_QT=OFF -DORV_WITH_BENCH=OFF -DORV_WERROR=ON "-DORV_TEST_DIRS=platform;common;model;logs;discovery;monitoring;actions;update"
stage "ThreadSanitizer: their tests"
# TSan cannot map its shadow memory under the kernel's widest address
# randomisation; running without randomisation avoids that.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --test-dir build-tsan -j "$jobs" --output-on-failure

stage "the run command (build, start, close)"
# The README's run command itself (optimised, warnings as errors), on a
# program folder of its own, offscreen: build, install and start orv on the
# default project, then close it.
ORV_WERROR=ON ./scripts/check-run.sh

stage "fuzzing the project loader (30 s)"
./fuzz/run.sh 30

stage_report
echo "== all tests passed"
