#!/usr/bin/env bash
# Installs what building, running and testing Quorvane need on Debian 12, when missing.
#   scripts/deps.sh run    build + run: compiler, CMake, Ninja, Qt 6 Widgets (and the header
#                          of its platform plugins' native interface), xcb
#   scripts/deps.sh test   the above + GoogleTest/Benchmark, Xvfb, a window manager, tray
#                          hosts (xfce4-panel and lxqt-panel: real StatusNotifierItem
#                          hosts), xdotool, X utilities, ImageMagick, D-Bus tools, sysstat,
#                          clang (fuzzing), clang-format and clang-tidy (style checks),
#                          desktop-file/AppStream validators, Debian
#                          package tools (CPack's .deb and its library dependencies,
#                          lintian and man-db for checking it),
#                          the peers and tracer of the whole-program benchmark, and
#                          xclip (reads what a message box copied), tesseract (reads a
#                          message box's text from a screenshot), a headless Wayland
#                          compositor (sway) with Qt's Wayland plugin, a Wayland bar with a
#                          tray (waybar) and a screenshot tool for it (grim), and
#                          two whole desktops: GNOME Shell with its AppIndicator
#                          extension and KDE Plasma
set -euo pipefail
mode=${1:-run}
run_pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-private-dev libxcb1-dev
          libdbus-1-dev)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils x11-xserver-utils xdotool
           imagemagick fonts-dejavu-core trayer tint2 xfce4-panel lxqt-panel openbox dbus dbus-x11
           jq procps sysstat clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file
           lintian man-db clang-format-14 clang-tidy-14
           xosview gkrellm conky-std strace linux-perf at-spi2-core xclip tesseract-ocr tesseract-ocr-eng python3
           sway qt6-wayland xwayland waybar grim python3-dbus python3-gi gdb
           gnome-shell gnome-shell-extension-appindicator
           plasma-workspace plasma-desktop-data kwin-x11)
pkgs=("${run_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
