# The one wait of the test and benchmark scripts: for a condition, never for a fixed time.
# Sourced by desktop-session.sh, and with it by x-session.sh; a script that needs no session
# sources this alone.

# Runs COMMAND every tenth of a second until it succeeds, for at most SECONDS; fails if it never
# did. Usage: wait_until SECONDS COMMAND [ARG...]
wait_until() {
    local tries=$(($1 * 10)) i
    shift
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
