#!/usr/bin/env bash
# Counts the pwrite(2) and fsync(2) calls the map template writer makes for the largest file
# (250 x 250, 63,062 bytes): one of each, after one fallocate(2) that reserves its length.
# Needs strace.
#   bench/count-writes.sh [path/to/tovel_bench]     (default: that of the test preset's tree)
set -euo pipefail
bench=${1:-"$(dirname "$0")/../build/test/bench/tovel_bench"}
command -v strace >/dev/null || { echo "count-writes.sh needs strace" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In this mode the program prints nothing, so every write traced is one into the file.
strace -f -qq -e trace=fallocate,ftruncate,write,pwrite64,fsync,fdatasync,sync_file_range -o "$work/trace" "$bench" --write-largest-once="$work/largest.txt"
echo "file size: $(stat -c %s "$work/largest.txt") bytes"
echo "fallocate(2) calls: $(grep -c '^[0-9]* *fallocate(' "$work/trace" || true)"
echo "write(2) and pwrite(2) calls: $(grep -cE '^[0-9]* *p?write(64)?\(' "$work/trace" || true)"
echo "fsync(2) calls: $(grep -c '^[0-9]* *fsync(' "$work/trace" || true)"
sed -E 's/"[^"]*"(\.\.\.)?/"..."/' "$work/trace"
