#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core, the form under Qt's
# offscreen platform, and the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
tools/ensure-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure
