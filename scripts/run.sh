#!/usr/bin/env bash
# Installs what is needed, builds Orvanta, installs it into a program folder
# (default: build/orvanta) and starts orv there.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$PWD/build/orvanta}

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cmake --install build --prefix "$prefix" >/dev/null
exec "$prefix/orv"
