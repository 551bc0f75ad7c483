#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core, the form under Qt's
# offscreen platform, and the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
tools/ensure-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test
# The core and form tests again with AddressSanitizer and UndefinedBehaviorSanitizer, where
# any report fails its test; the full run below still happens, and the status tells both.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEL_SANITIZE=ON \
      -DTOVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j2
sanitized_status=0
tests/sanitizers/run-tests.sh build/asan || sanitized_status=$?
ctest --test-dir build/test --output-on-failure
if [ "$sanitized_status" -ne 0 ]; then
    echo "The sanitizer run in build/asan failed (see above)." >&2
    exit "$sanitized_status"
fi
