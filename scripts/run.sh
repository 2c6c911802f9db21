#!/usr/bin/env bash
# Installs what is needed, builds Orvanta, installs it into a program folder
# (default: build-run/orvanta) and starts orv there. Its build tree is its
# own, so the test builds (unoptimised) and this one do not rebuild each other.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$PWD/build-run/orvanta}

./scripts/install-deps.sh
# Optimised, with line tables only (-g1): a crash's backtrace still names
# functions, files and lines, and the build costs about a quarter less CPU
# than full debug information (-g), which is mostly types and locals.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DORV_WITH_BENCH=OFF "-DORV_WERROR=${ORV_WERROR:-OFF}" >/dev/null
# Everything the install step lays out: the three programs and the ICMP library.
cmake --build build-run -j "$(nproc)" --target programs
cmake --install build-run --prefix "$prefix" >/dev/null
exec "$prefix/orv"
