#!/usr/bin/env bash
# Installs what is needed, builds Orvanta, installs it into a program folder
# (default: build-run/orvanta) and starts orv there. Its build tree is its
# own, so the test builds (unoptimised) and this one do not rebuild each other.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$PWD/build-run/orvanta}

./scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WITH_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target orv orvicmp
cmake --install build-run --prefix "$prefix" >/dev/null
exec "$prefix/orv"
