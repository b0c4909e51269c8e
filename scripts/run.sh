#!/usr/bin/env bash
# Starts the built program. Without any display (a server, CI), it starts
# one: a virtual X display (Xvfb) with the openbox window manager, says so,
# saves a screenshot of the window once the page has loaded to
# build/screenshots/run.png, and keeps running until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/quorvelle

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program"
fi

scripts/install-deps.sh run

mkdir -p build/screenshots
log=$(mktemp)
echo "No display found: running Quorvelle on a virtual display (Xvfb, 1440x900, openbox)."
echo "A screenshot will be saved to build/screenshots/run.png. Press Ctrl+C to stop."
exec scripts/with-desktop.sh bash -c '
  "$0" > >(tee "$1") 2>&1 &
  program_pid=$!
  # The page has loaded once it asked for the state.
  for _ in $(seq 200); do
    grep -qE "creating new state|Successfully loaded state|Failed to" "$1" && break
    sleep 0.1
  done
  sleep 1
  import -window root build/screenshots/run.png && echo "Screenshot saved to build/screenshots/run.png"
  wait "$program_pid"
' "$program" "$log"
