# Sourced by the scripts that run the real program: start_private_xvfb WORK_DIR starts Xvfb on
# a display number it picks itself, sets XVFB_PID and exports DISPLAY; it fails if the server
# does not come up. The caller stops the server (kill "$XVFB_PID") when it is done.
# XVFB_SCREEN, when set, gives the screen's size and depth instead of 1024x768x24.
# -noreset: the server would otherwise reset, and refuse connections meanwhile, each time the
# last client of a run disconnects.
start_private_xvfb() {
    local fifo="$1/xvfb-display" number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 10 number <"$fifo" || return 1
    export DISPLAY=":$number"
}
