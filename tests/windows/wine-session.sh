# Sourced by the scripts that drive the real tovel.exe under Wine from outside, as the Linux
# end-to-end scripts drive the Linux program: the same session (x-session.sh: a work folder, a
# private X server of the column named by TOVEL_DESKTOP_COLUMN, a home folder of its own, key
# helpers), and Wine in the one prefix of the test run (wine-prefix.sh makes it before the first
# script and removes it after the last), named by WINE_PREFIX_DIR.
#
# No Mono or Gecko is asked for, and no menu entries or file types are written into the home
# folder (winemenubuilder).
#
# Wine takes keys and text through xdotool as ASCII only: other text goes through the clipboard
# (paste_text). Z: is the root folder (windows_path). Every run is checked, once Wine's server
# and its helpers have gone, to leave no process and nothing in the home folder behind.

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"

[ -n "${WINE_PREFIX_DIR:-}" ] && [ -f "$WINE_PREFIX_DIR/system.reg" ] ||
    fail "no Wine prefix at '${WINE_PREFIX_DIR:-}': run the test through CTest, which makes it first"
export WINEPREFIX="$WINE_PREFIX_DIR" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's server outlives each run by a moment: the check waits for it (wait_exe_exit).
CHECK_LEFTOVERS_AT_EXIT=no

# The Windows path of a Linux path.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts the program under Wine; its exit status (Wine hands on the program's) lands in
# $WORK/status.
start_exe() { start_program wine "$@"; }

# Whether the prefix's server has ended (-w waits for it; only the prefix's own is asked).
wine_server_gone() { timeout 2 wineserver --wait 2>/dev/null; }

# Waits until the program has ended and Wine's server with it, checks that nothing is left, and
# prints the exit status.
wait_exe_exit() {
    local status
    status=$(wait_exit) || return 1
    wait_until 30 wine_server_gone || {
        echo "Wine's server did not end" >&2
        return 1
    }
    check_nothing_left
    echo "$status"
}

# Serves text as the clipboard's content: xclip -quiet stays in the foreground and serves it
# until another program takes the clipboard or it is stopped.
CLIPBOARD_PID=""
serve_clipboard() {
    [ -z "$CLIPBOARD_PID" ] || kill "$CLIPBOARD_PID" 2>/dev/null || true
    printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    CLIPBOARD_PID=$!
    HELPER_PIDS+=("$CLIPBOARD_PID")
    wait_until 5 clipboard_is "$1" || fail "the clipboard did not take the text"
}
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

# Pastes text with Ctrl+V: Wine takes it from the X clipboard.
paste_text() {
    serve_clipboard "$1"
    keys ctrl+v
}

# Waits for a message box over the form: a visible window titled $1 other than the form $2, with
# the keyboard. Prints its id.
wait_box() {
    local box
    box=$(wait_until 30 other_window "$1" "$2") && wait_until 10 has_focus "$box" || return 1
    echo "$box"
}

# Prints a visible window of the run other than those titled $1 (the form, its boxes) and Wine's
# own input-method windows, such as the chooser, whatever its title says.
program_window_not_titled_wine() {
    local id name
    for id in $(search_windows_once --onlyvisible --name '.'); do
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        [ "$name" != "$1" ] && [ "$name" != "Default IME" ] && echo "$id" && return 0
    done
    return 1
}

clipboard_starts_with() { xclip -selection clipboard -o 2>/dev/null | head -n 1 | tr -d '\r' | grep -qxF -- "$1"; }
