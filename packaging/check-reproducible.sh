#!/usr/bin/env bash
# Builds the Debian package twice from copies of one source and requires the same bytes. The
# two builds differ in everything a builder's machine may: the source and build folders (names
# and lengths), the sources' file times (each copy is fresh), the time of the build, the time
# zone, the locale and the umask of the build. On a difference, diffoscope shows where it is.
# Before that, the program of the calling build (with its debug data) must not name its folders.
#   check-reproducible.sh SOURCE-DIR WORK-DIR SOURCE_DATE_EPOCH PROGRAM BUILD-DIR
set -euo pipefail

source_dir=$1
work_dir=$2
epoch=$3
program=$4
build_dir=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== folder names in $program"
for folder in "$build_dir" "$source_dir"; do
    if grep -q -F -- "$folder" "$program"; then
        fail "the program names the folder $folder:"
        strings -a "$program" | grep -F -- "$folder" | head -n 5 >&2
    fi
done

rm -rf "$work_dir"
mkdir -p "$work_dir"

# A copy of the working tree as a source tarball would give it: no .git and no build folder
# (any folder holding a CMakeCache.txt), every file with the time of the copy.
copy_source() {
    mkdir -p "$1"
    tar -C "$source_dir" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . |
        tar -C "$1" --touch -xf -
}

# One build, from the epoch given at configure time only: the build and cpack must carry it on
# themselves. cpack runs with umask 022, as Debian's package builders do (its members' modes
# come from the umask; see cmake/Reproducible.cmake).
build_package() {
    local src=$1 build=$2 build_umask=$3
    shift 3
    copy_source "$src"
    (
        umask "$build_umask"
        # shellcheck disable=SC2163 # the arguments are NAME=VALUE settings
        export "$@"
        SOURCE_DATE_EPOCH=$epoch cmake -S "$src" --preset release -B "$build"
        unset SOURCE_DATE_EPOCH
        cmake --build "$build" -j2
        umask 022
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
    ) >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
    echo "built $(ls "$build"/package/*.deb)"
}

echo "== two builds of one source, SOURCE_DATE_EPOCH=$epoch"
build_package "$work_dir/a/tovel" "$work_dir/a/build" 022 TZ=UTC LC_ALL=C.UTF-8
# A later second, so that any time taken from the clock or the files' own times shows.
sleep 1
build_package "$work_dir/second-tree/src/tovel-copy" "$work_dir/second-tree/build-elsewhere" 002 \
    TZ=Pacific/Kiritimati LC_ALL=C

first=("$work_dir"/a/build/package/*.deb)
second=("$work_dir"/second-tree/build-elsewhere/package/*.deb)
sha256sum "${first[0]}" "${second[0]}"
if ! cmp -s "${first[0]}" "${second[0]}"; then
    fail "the two packages differ"
    if command -v diffoscope >/dev/null; then
        diffoscope --text - --max-report-size 200000 "${first[0]}" "${second[0]}" >&2 || true
    else
        cmp -l "${first[0]}" "${second[0]}" | head -n 20 >&2 || true
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "Both builds gave the same package."
