#!/usr/bin/env bash
# Builds tovel.exe (and with "installer" its installer) with mingw-w64, as the windows preset
# does, into a build folder of the tests' own: this build's compiler is not a Windows one.
# Usage: build-exe.sh BUILD_DIR [installer]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir=$1
targets=(tovel)
[ "${2:-}" != installer ] || targets+=(installer)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || {
    echo "x86_64-w64-mingw32-g++-posix not found: install g++-mingw-w64-x86-64 (tools/packages.sh)" >&2
    exit 1
}
launcher=()
! command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
log="$build_dir.log"
if ! { cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTOVEL_BUILD_TESTS=OFF \
           -DTOVEL_BUILD_BENCH=OFF "${launcher[@]}" &&
       cmake --build "$build_dir" -j2 --target "${targets[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "the Windows build failed (full log: $log)"
    exit 1
fi
echo "built ${targets[*]} with mingw-w64 in $build_dir"
