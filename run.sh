#!/usr/bin/env bash
# Installs what is missing, builds, and opens the form.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
tools/ensure-deps.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/tovel
