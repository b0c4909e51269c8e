#!/usr/bin/env bash
# Takes the README's screenshots: the real window with a few tasks, on a
# virtual display with the picom compositor over a gradient desktop, so the
# window's transparency shows. Writes docs/screenshot.png (the main view)
# and docs/spotlight.png (the spotlight, which opens after 40 s idle), then
# the first five minutes, docs/first-*.png (scripts/readme-screenshots.mjs,
# with the test build).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for package in xvfb xauth openbox picom imagemagick feh; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing missing Debian packages: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share/quorvelle"
cat >"$home/.local/share/quorvelle/state.json" <<'JSON'
{"score": 7, "tasks": [
 {"id": "1", "title": "Write the weekly report", "createdAt": "2024-05-01T09:00:00.000Z", "updatedAt": "2024-05-01T09:25:00.000Z", "completedAt": "2024-05-01T09:25:00.000Z", "timeAssignedSeconds": 1500, "remainingSeconds": 0, "status": "completed", "history": []},
 {"id": "2", "title": "Review pull requests", "createdAt": "2024-05-01T09:00:00.000Z", "updatedAt": "2024-05-01T09:30:00.000Z", "timeAssignedSeconds": 1500, "remainingSeconds": 1380, "status": "in_progress", "history": []},
 {"id": "3", "title": "Plan tomorrow", "createdAt": "2024-05-01T09:00:00.000Z", "updatedAt": "2024-05-01T09:00:00.000Z", "timeAssignedSeconds": 600, "status": "pending", "history": []},
 {"id": "4", "title": "Call the bank", "createdAt": "2024-05-01T09:00:00.000Z", "updatedAt": "2024-05-01T09:00:00.000Z", "timeAssignedSeconds": 300, "status": "pending", "history": []}
], "stats": {"totalCompleted": 4, "todayCompleted": 2, "lastCompletionDate": "2024-05-01"},
 "meta": {"lastSavedAt": "2024-05-01T09:30:00+00:00", "appVersion": "1.0.0"}, "preferences": {"alwaysOnTop": true}}
JSON

QUORVELLE_SCREEN=1000x760x24 HOME="$home" scripts/with-desktop.sh bash -c '
  convert -size 1000x760 gradient:"#ff9a8b-#3aafb9" /tmp/quorvelle-desktop.png
  feh --no-fehbg --bg-fill /tmp/quorvelle-desktop.png
  picom --backend xrender >/dev/null 2>&1 &
  compositor=$!
  sleep 1
  build/quorvelle >/dev/null 2>&1 &
  program=$!
  sleep 4
  import -window root -crop 440x640+280+60 +repage docs/screenshot.png
  sleep 42
  import -window root -crop 440x640+280+60 +repage docs/spotlight.png
  kill "$program" "$compositor"
'
echo "Wrote docs/screenshot.png and docs/spotlight.png"
QUORVELLE_E2E_BINARY=build/quorvelle-e2e scripts/with-desktop.sh node scripts/readme-screenshots.mjs
