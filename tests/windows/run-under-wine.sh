#!/usr/bin/env bash
# Builds the core and its Windows tests with mingw-w64 and runs them under Wine, in a Wine
# prefix of their own that is removed afterwards. Usage: run-under-wine.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build_dir="$1"

for tool in x86_64-w64-mingw32-g++-posix wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found: install g++-mingw-w64-x86-64, wine and wine64 (tools/packages.sh)" >&2
        exit 1
    fi
done

started=$SECONDS
mkdir -p "$build_dir"
build_log="$build_dir/build.log"
if ! { cmake -S "$here/mingw" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" &&
       cmake --build "$build_dir" -j2; } >"$build_log" 2>&1; then
    tail -n 40 "$build_log"
    echo "the Windows build failed (full log: $build_log)"
    exit 1
fi
echo "built tovel_core_tests.exe with mingw-w64 in $((SECONDS - started)) s"

# Wine lets the superuser write to files whose read-only attribute is set, which Windows never
# does; as root, the tests therefore run as an ordinary user, in a folder of that user's own.
run_dir="$(mktemp -d "${TMPDIR:-/tmp}/tovel-wine.XXXXXX")"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$run_dir"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cp "$build_dir/tovel_core_tests.exe" "$run_dir/"
chmod a+r "$run_dir/tovel_core_tests.exe"
in_wine() {
    # No Mono or Gecko prompts while the prefix is made: the tests need neither.
    "${as_user[@]}" env HOME="$run_dir" WINEPREFIX="$run_dir/prefix" WINEARCH=win64 \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}
cleanup() {
    in_wine wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

started=$SECONDS
# Debian's wine starts the 64-bit loader when no 32-bit one is installed.
in_wine wine "$run_dir/tovel_core_tests.exe" --gtest_brief=1 2>&1 | tr -d '\r'
status=${PIPESTATUS[0]}
echo "ran under $(wine --version 2>/dev/null) as $("${as_user[@]}" id -un) in $((SECONDS - started)) s, exit status $status"
exit "$status"
