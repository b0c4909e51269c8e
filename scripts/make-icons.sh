#!/usr/bin/env bash
# Makes the application icons from the one source image, icons/source.svg
# (the title bar's logo): the three PNG sizes, icon.icns and icon.ico. The
# output is committed; run this again only when the source changes.
set -euo pipefail
cd "$(dirname "$0")/.."

needed=(librsvg2-bin icnsutils icoutils)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing missing Debian packages: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 128 256 512; do
  rsvg-convert -w "$size" -h "$size" icons/source.svg -o "$work/$size.png"
done
cp "$work/32.png" icons/32x32.png
cp "$work/128.png" icons/128x128.png
cp "$work/256.png" icons/128x128@2x.png
png2icns icons/icon.icns "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null
icotool -c -o icons/icon.ico "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png"
echo "Icons written to icons/"
