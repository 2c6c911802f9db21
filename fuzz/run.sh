#!/usr/bin/env bash
# Builds the project-loader fuzz target with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs it on the project fixtures as seeds.
# Usage: fuzz/run.sh [seconds]   (default 60). Build and corpus live in
# build-fuzz/; the fixtures are only read. Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/obj" "$out/corpus"

includes=(-Iplatform -Iorv -Iorv/common -Iorv/model -Iorv/project)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       "${includes[@]}" $(pkg-config --cflags ACE libsystemd pugixml))

# The loader and everything it links: the Qt-free libraries.
sources=(platform/*.cpp orv/common/*.cpp orv/model/*.cpp orv/project/*.cpp)

compile() {
    local src=$1 obj
    obj="$out/obj/$(echo "$src" | tr '/' '_').o"
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
}
export -f compile
export out
export flags_str="${flags[*]}"
rm -f "$out"/obj/*.o
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c 'flags=($flags_str); compile "$1"' _ {}

clang++ "${flags[@]}" -fsanitize=fuzzer fuzz/ProjectLoader_fuzz.cpp "$out"/obj/*.o \
    $(pkg-config --libs ACE libsystemd pugixml) -lpthread -o "$out/ProjectLoader_fuzz"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:max_malloc_fill_size=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/ProjectLoader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/project.dict -artifact_prefix="$out/" \
    "$out/corpus" tests/project/fixtures
