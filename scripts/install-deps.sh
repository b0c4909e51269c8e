#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: scripts/install-deps.sh [core|build|run|test|fuzz|bench]
#        scripts/install-deps.sh --list GROUP   prints the group's packages
# Every program a test starts is named, with the package it comes from, in
# scripts/test-programs.txt; scripts/check-test-programs.sh checks that each
# one comes from these lists.
set -euo pipefail

# The GTK-free core with its tests and benchmarks (python3 writes the
# contract's header for the build).
core_packages=(g++ cmake python3 ninja-build make nlohmann-json3-dev libasio-dev
  libgtest-dev libgmock-dev libbenchmark-dev)
# The program.
build_packages=(
  g++ cmake ninja-build pkg-config make dpkg-dev python3
  nlohmann-json3-dev libasio-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev-bin libcanberra-dev libxss-dev libdbus-1-dev
  libgtk-layer-shell-dev libwayland-dev wayland-protocols
  gettext appstream
)
# The tests: a virtual display, a window manager, the X tools that read the
# window back, the WebDriver for the web view, Chromium for the page, and a
# colour emoji face for the pin's narrow form in screenshots, a session bus for
# the second-launch test, pgrep, xdotool for real pointer drags, for the
# golden screenshots a compositor, a desktop background and ImageMagick; for
# the alert tests a stand-in notification service (Python's GObject
# bindings), gdbus, and a silent PulseAudio server with its tools and
# libcanberra's backend for it; the desktop entry's and metainfo's checkers,
# clang-format for the formatting check and lintian for the package's; and
# the panels that show the status: sway (headless) with grim and waybar,
# i3blocks and polybar; for the Wayland tests weston and mutter (headless),
# compositors without layer surfaces, and GTK's Python bindings for an
# ordinary window to cover the program with, and wtype to type into it; the
# faces the package recommends for titles in any script (Noto), and the
# locales the translated runs use; XWayland, which mutter and weston start
# for X11 clients but don't depend on; and for the power-cut suite libfuse3
# (its file system that forgets) with fuse3's fusermount3 to unmount it.
test_packages=(xvfb xauth openbox x11-utils webkit2gtk-driver chromium fonts-noto-color-emoji
  fonts-dejavu-core dbus-daemon procps xdotool picom feh imagemagick
  python3-gi gir1.2-glib-2.0 libglib2.0-bin pulseaudio pulseaudio-utils libcanberra-pulse
  desktop-file-utils appstream clang-format lintian python3-dbusmock libfaketime
  sway grim waybar i3blocks polybar weston mutter gir1.2-gtk-3.0 wtype
  fonts-noto-core fonts-noto-cjk locales xwayland libfuse3-dev fuse3 syncthing)
# `make run` without any display: a virtual one with a window manager, and
# the screenshot of the window.
run_packages=(xvfb xauth openbox imagemagick)

# The reader's fuzzer: clang with its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)
# The native timers `make bench` measures the program against; never needed
# by a test. (dbus-run-session gives each its own bus.)
bench_packages=(workrave gnome-shell-pomodoro dbus-daemon)

list=false
if [[ "${1:-}" == --list ]]; then
  list=true
  shift
fi
group="${1:-build}"
case "$group" in
  core) wanted=("${core_packages[@]}") ;;
  build) wanted=("${build_packages[@]}") ;;
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${core_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  bench) wanted=("${build_packages[@]}" "${core_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [--list] [core|build|run|test|fuzz|bench]" >&2; exit 2 ;;
esac
if $list; then
  printf '%s\n' "${wanted[@]}" | sort -u
  exit 0
fi

# The page's tools need Node.js 20 or later, which Debian 12 doesn't have (its
# own nodejs is 18), so it is checked here, not installed.
if [[ "$group" == build || "$group" == test || "$group" == fuzz || "$group" == bench ]]; then
  node_found=$(command -v node || true)
  node_version=$([[ -n "$node_found" ]] && node --version 2>/dev/null || true)
  node_major=${node_version#v}
  node_major=${node_major%%.*}
  if [[ -z "$node_found" || ! "$node_major" =~ ^[0-9]+$ || "$node_major" -lt 20 ]] ||
    ! command -v npm >/dev/null; then
    found=${node_found:+"Node.js ${node_version:-of unknown version} at $node_found"}
    echo "Node.js 20 or later with npm is needed to build the page; found ${found:-no Node.js}. Debian 12's own nodejs is 18: install Node.js 20 from NodeSource's Debian packages or the Node.js project's own releases." >&2
    exit 1
  fi
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "These Debian packages are missing and can't be installed without root or sudo: ${missing[*]}; install them as root (apt-get install ${missing[*]}) and run this again." >&2
  exit 1
fi
echo "Installing missing Debian packages${sudo:+ through sudo}: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
