#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core, the form under Qt's
# offscreen platform, and the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
tools/ensure-deps.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset test >/dev/null
cmake --build --preset test
# The core and form tests again with AddressSanitizer and UndefinedBehaviorSanitizer, where
# any report fails its test; the full run below still happens, and the status tells both.
cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers -j2
sanitized_status=0
tests/sanitizers/run-tests.sh || sanitized_status=$?
ctest --preset test
if [ "$sanitized_status" -ne 0 ]; then
    echo "The sanitizer run in build/asan failed (see above)." >&2
    exit "$sanitized_status"
fi
