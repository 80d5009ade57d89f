# Sourced: start_display gives the run an X display (a private Xvfb when none is set).
xvfb_pid=
start_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then return 0; fi
    # Xvfb picks a free display number itself and writes it to the pipe, so runs
    # started side by side never share (or stop) each other's display.
    local fifo n=
    fifo=$(mktemp -u /tmp/kelvra-display.XXXXXX)
    mkfifo "$fifo"
    # In a session of its own: a Ctrl-C for the run does not end the display under the run's
    # windows, which the run then ends first.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 20 n <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$n" ]; then
        echo "display: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$n"
}
stop_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
