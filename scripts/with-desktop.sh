#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb, 1440x900 unless
# QUORVELLE_SCREEN says otherwise) with the openbox window manager, then
# stops both. Usage: scripts/with-desktop.sh COMMAND [ARGS...]
set -euo pipefail

screen="${QUORVELLE_SCREEN:-1440x900x24}"
xvfb_pid=""
wm_pid=""
command_pid=""
# Also ends what the command started (a driver, the program under test),
# even when this script is stopped from outside.
cleanup() {
  [[ -n "$command_pid" ]] && kill -- "-$command_pid" 2>/dev/null || true
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# -displayfd lets Xvfb pick a free display number and tell us which.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$display_file")"
rm -f "$display_file"

openbox >/dev/null 2>&1 &
wm_pid=$!
# openbox is ready once it has claimed the window manager selection.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# No session bus of the developer's: a program under test must not find (and
# raise) a real running copy. Tests that need a bus start their own.
unset DBUS_SESSION_BUS_ADDRESS

# In a process group of its own, so that cleanup can end all of it.
setsid "$@" &
command_pid=$!
wait "$command_pid"
