#!/usr/bin/env bash
# Installs what is missing, builds, and opens the form.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
tools/ensure-deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTOVEL_BUILD_TESTS=OFF -DTOVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
exec build/release/app/tovel
