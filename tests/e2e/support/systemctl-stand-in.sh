#!/bin/bash
# A service manager for a machine without a running systemd, for tests that
# need the installed wake helper really running: copied as `systemctl` into a
# folder of its own that callers put first on PATH. It keeps its state beside
# itself (one folder per copy): the calls it got (`calls`), which units are
# enabled (UNIT.enabled), and for a started unit its process (UNIT.pid) and
# output (UNIT.log). A started unit runs its unit file's ExecStart= in a
# session of its own with a clean environment, as systemd starts it, except
# that SOLVANE_WAKEALARM points the wake helper at the file `wakealarm` here
# instead of the machine's RTC.
#   systemctl daemon-reload | is-system-running
#   systemctl enable|disable [--now] UNIT | start|stop|restart|is-active UNIT
set -u

STATE=$(cd -P -- "$(dirname -- "$0")" && pwd)
UNITS=${SOLVANE_INSTALL_ROOT:-}/etc/systemd/system
echo "$*" >>"$STATE/calls"

running() {
    local pid
    pid=$(cat "$STATE/$1.pid" 2>/dev/null) && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

stop() {
    local pid i
    running "$1" || { rm -f "$STATE/$1.pid"; return 0; }
    pid=$(cat "$STATE/$1.pid")
    kill -TERM "$pid"
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    rm -f "$STATE/$1.pid"
}

start() {
    local exec
    exec=$(sed -n 's/^ExecStart=//p' "$UNITS/$1" 2>/dev/null | head -n 1)
    [ -n "$exec" ] || { echo "systemctl: Unit $1 not found." >&2; return 5; }
    running "$1" && return 0
    [ -e "$STATE/wakealarm" ] || echo 0 >"$STATE/wakealarm"
    # Only standard input, output and error go with it: a caller that reads
    # its own pipes to their end (the app, dpkg) must not wait on the daemon.
    (
        for fd in /proc/self/fd/*; do
            fd=${fd##*/}
            [ "$fd" -le 2 ] || eval "exec $fd>&-"
        done 2>/dev/null
        # shellcheck disable=SC2086  # ExecStart holds the program and its words
        exec setsid env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin SOLVANE_WAKEALARM="$STATE/wakealarm" $exec
    ) </dev/null >>"$STATE/$1.log" 2>&1 &
    echo $! >"$STATE/$1.pid"
}

verb=${1:-}
[ $# -gt 0 ] && shift
now=no
[ "${1:-}" = --now ] && { now=yes; shift; }
unit=${1:-}
case $verb in
daemon-reload) ;;
is-system-running) echo running ;;
enable)
    [ -f "$UNITS/$unit" ] || { echo "systemctl: Unit file $unit does not exist." >&2; exit 1; }
    : >"$STATE/$unit.enabled"
    [ "$now" = no ] || start "$unit"
    ;;
disable)
    rm -f "$STATE/$unit.enabled"
    [ "$now" = no ] || stop "$unit"
    ;;
start) start "$unit" ;;
stop) stop "$unit" ;;
restart) stop "$unit" && start "$unit" ;;
is-active) if running "$unit"; then echo active; else echo inactive; exit 3; fi ;;
*)
    echo "systemctl stand-in: $verb is not supported" >&2
    exit 1
    ;;
esac
