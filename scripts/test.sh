#!/usr/bin/env bash
# Runs every test: first a reading of the tree for files that do not
# include what they use, then every test folder (the libraries, the windows
# and the three programs) under AddressSanitizer with
# UndefinedBehaviorSanitizer, then the threaded libraries under
# ThreadSanitizer, then the README's run command on a program folder of its
# own, then every test folder again in that command's optimised build (the
# build users run), then a short fuzzing run of the project loader. Build
# trees live in build-asan/, build-tsan/ and build-run/. Every build treats
# warnings as errors.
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

stage "every file includes what it uses"
# Libraries and tests are built in batches of files: a file that lacks an
# include compiles while an earlier file of its batch has it, and breaks the
# build once a new file regroups the batches. Building file by file
# (-DORV_UNITY_BUILD=OFF) would find them at about twice a tree's CPU; this
# reading takes seconds.
python3 scripts/check-includes.py

stage "AddressSanitizer/UBSan: build"
# One tree for every test folder, built without optimisation like a plain
# test build: the sanitized run is the suite. A separate plain build of the
# same tests ran the same files again and cost a third of the command's CPU
# (about 1,900 of 5,400 CPU-s), which CI's two cores cannot spare.
build_tree build-asan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O0 -g1" -DORV_SANITIZE=address -DORV_WITH_QT=ON -DORV_WITH_BENCH=OFF -DORV_WERROR=ON
stage "AddressSanitizer/UBSan: every test"
# Each test binary also reports a use of a returned stack frame
# (detect_stack_use_after_return, tests/sanitizer/): a callback writing into
# a finished test's locals passes unseen at -O0 and crashes at -O2.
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

stage "optimised build: the tests (the run command's tree)"
# What users run is optimised and unsanitized, where a fault the sanitized
# tree cannot see (a use of a dead object, other undefined behaviour, a
# test that leans on timing) shows. The run command's tree, whose programs
# and libraries the stage above built (-O2, line tables), builds the tests
# too: a plain -O2 build costs less CPU than the -O0 sanitized one, where
# sanitizing the tree at -O1 or -O2 instead would cost 1.5 to 2.5 times as
# much.
cmake --build build-run -j "$jobs"
stage "optimised build: every test"
ctest --test-dir build-run -j "$jobs" --output-on-failure

stage "fuzzing the project loader (30 s)"
./fuzz/run.sh 30

stage_report
echo "== all tests passed"
