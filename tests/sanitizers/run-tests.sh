#!/usr/bin/env bash
# Runs the tests of the sanitizers tree (the CMake preset of that name, build/asan), where any
# AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report ends the test that made
# it, and so fails it; the preset holds the sanitizers' options, with lsan-third-party.supp for
# leaks inside third-party libraries only. Tests that run a separate build, the whole program
# from outside, a program under ptrace (which the leak checker cannot work under), or an
# installed package are left to the ordinary build, and so are the desktop columns (a real X
# server, window manager and GTK theme, whose libraries' leaks are not ours); the same tests
# run offscreen here. The preset leaves out their labels.
# Usage: run-tests.sh [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
exec ctest --preset sanitizers "$@"
