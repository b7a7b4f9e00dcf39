#!/usr/bin/env bash
# A private PulseAudio server whose default output is a null sink, so a test
# or benchmark can record what a program plays without a sound card and
# without touching anyone else's sound server.
#
#   scripts/pulse-null-sink.sh start DIR   start it; DIR (created if missing) holds
#                                          its socket, runtime files and pid; prints
#                                          the lines PULSE_SERVER=… and PULSE_MONITOR=…
#   scripts/pulse-null-sink.sh stop DIR    stop the server started in DIR
#
# Programs reach it through PULSE_SERVER; `parec -d "$PULSE_MONITOR"` records the
# sink. As root, PulseAudio warns that a per-user server is not meant for root
# but runs: every path it uses lies in DIR, so that warning does not apply.
set -euo pipefail

SINK=solvane_null
RATE=48000

usage() {
  echo "usage: $0 start DIR | stop DIR" >&2
  exit 64
}

[ $# -eq 2 ] || usage
verb=$1
dir=$2

start() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null || {
    echo "pulse-null-sink: pulseaudio and pactl are needed (Debian: pulseaudio, pulseaudio-utils)" >&2
    exit 69
  }
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    echo "pulse-null-sink: a server already runs for $dir" >&2
    exit 1
  fi
  mkdir -p -m 700 "$dir/runtime" "$dir/config"
  local socket=$dir/native
  # Its own home, runtime and config folders, no D-Bus and no display, so it
  # finds no other server's cookie or configuration and registers nowhere.
  # -n skips the system's default.pa: only the modules named here load.
  env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    PULSE_RUNTIME_PATH="$dir/runtime/pulse" PULSE_STATE_PATH="$dir/runtime/state" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --log-target=file:"$dir/server.log" --log-level=notice \
      -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
      -L "module-null-sink sink_name=$SINK rate=$RATE channels=2 sink_properties=device.description=Recorded" \
      </dev/null >/dev/null 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/pid"

  # Ready when it answers on its socket with the null sink as default.
  local tries=0
  until PULSE_SERVER="unix:$socket" pactl info 2>/dev/null | grep -q "^Default Sink: $SINK\$"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "pulse-null-sink: the server ended at start; its log:" >&2
      cat "$dir/server.log" >&2 2>/dev/null || true
      rm -f "$dir/pid"
      exit 1
    fi
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then
      echo "pulse-null-sink: the server did not answer on $socket" >&2
      kill "$pid" 2>/dev/null || true
      rm -f "$dir/pid"
      exit 1
    fi
    sleep 0.1
  done
  echo "PULSE_SERVER=unix:$socket"
  echo "PULSE_MONITOR=$SINK.monitor"
}

stop() {
  [ -f "$dir/pid" ] || return 0
  local pid
  pid=$(cat "$dir/pid")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
}

case $verb in
start) start ;;
stop) stop ;;
*) usage ;;
esac
