#!/usr/bin/env bash
# One end-to-end run of the real program under valgrind's memcheck: type a file name, press
# Return, check the file. Any memory error, or a definite leak that the third-party
# suppressions do not cover, fails the run; so does any leak record, of whatever kind, whose
# memory the program's own code allocated. Usage: memcheck.sh PROGRAM SUPPRESSIONS
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$(realpath "$1")
suppressions=$(realpath "$2")

source "$here/program-session.sh"

# Prints every leak record of a memcheck log whose allocation was made by the program's own
# functions: everything of ours lies in namespace tovel, but main and frames without symbols
# are known by the program's file.
own_leak_records() {
    awk -v program="$program" '
        function flush() {
            if (record != "" && own) printf "%s\n", record
            record = ""; inside = 0; own = 0; decided = 0
        }
        { line = $0; sub(/^==[0-9]+== ?/, "", line) }
        line ~ /^ *$/ { flush(); next }
        line ~ / lost in loss record / { flush(); inside = 1 }
        !inside { next }
        { record = record line "\n" }
        !decided && line ~ /^ +(at|by) 0x/ {
            if (line ~ /vgpreload_memcheck|: (malloc|calloc|realloc|memalign|posix_memalign|aligned_alloc|operator new)/)
                next
            decided = 1
            own = line ~ /tovel::|: main \(/ || index(line, "(in " program ")") > 0
        }
        END { flush() }' "$1"
}

start_desktop

WRAP=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full
      --errors-for-leak-kinds=definite --show-leak-kinds=definite,indirect,possible
      --num-callers=40 --suppressions="$suppressions" --log-file="$WORK/memcheck.%p.log")
# Everything runs several times slower under memcheck.
FORM_TIMEOUT=120
FINISH_TIMEOUT=120

target="$FILES/plan.txt"
started=$SECONDS
run_program "$program" "$target"
elapsed=$((SECONDS - started))

# One log per process: the program's, and that of any child it forks without an exec.
logs=("$WORK"/memcheck.*.log)
log="$WORK/memcheck.log"
cat "${logs[@]}" >"$log"
grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|suppressed:' "$log" |
    sed 's/^==[0-9]*== */  /'
[ "$EXIT_STATUS" = 0 ] ||
    fail "exit status $EXIT_STATUS, expected 0 (1 is also memcheck's error status)"
[ "$BOXES" = 0 ] || fail "$BOXES message boxes came up"
expected_content 30 30 >"$WORK/expected"
cmp -s "$WORK/expected" "$target" || fail "the file is not the complete template"
grep -q 'ERROR SUMMARY: 0 errors' "$log" || fail "memcheck reported errors: $(cat "$log")"

# A leak comes from the program's code when the frame right below the allocator is one of the
# program's own functions, whichever kind of leak it is. The suppressions cannot hide such a
# record: they cover only allocations made inside third-party libraries.
own_leaks=$(own_leak_records "$log")
[ -z "$own_leaks" ] || fail "memory leaked by the program's own code:
$own_leaks"
echo "PASS: memcheck found no error and no leak from the program's code (run took $elapsed s)"
