#!/usr/bin/env bash
# The test run's one Wine prefix: Wine's first start makes it (10 to 30 s), so it is made once
# before the first Windows script and removed after the last (CTest fixtures).
# Usage: wine-prefix.sh make|remove DIR
set -euo pipefail
action=$1
dir=$2
export WINEPREFIX="$dir/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
case "$action" in
    make)
        command -v wine >/dev/null || {
            echo "wine not found: install wine and wine64 (tools/packages.sh)" >&2
            exit 1
        }
        rm -rf "$dir"
        mkdir -p "$dir/home"
        started=$SECONDS
        # No display: the prefix needs none, and no window of Wine's own shows. The server and
        # its helpers are waited for, so that none outlives this step.
        env -u DISPLAY HOME="$dir/home" wineboot --init </dev/null >"$dir/wineboot.log" 2>&1
        env HOME="$dir/home" wineserver --wait
        [ -f "$WINEPREFIX/system.reg" ] || {
            cat "$dir/wineboot.log" >&2
            echo "the Wine prefix was not made" >&2
            exit 1
        }
        echo "made the Wine prefix in $((SECONDS - started)) s with $(wine --version 2>/dev/null)"
        ;;
    remove)
        env HOME="$dir/home" wineserver --kill 2>/dev/null || true
        rm -rf "$dir"
        ;;
    *)
        echo "usage: $0 make|remove DIR" >&2
        exit 2
        ;;
esac
