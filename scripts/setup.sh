#!/usr/bin/env bash
# Installs everything Tovexa needs to build, test and run. Safe to run again:
# it installs only what is missing and says nothing when all is present.
set -euo pipefail

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-multimedia-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qttest
  libavformat-dev libavcodec-dev libavutil-dev
  libserialport-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
  ffmpeg sox hyperfine time
  lintian desktop-file-utils strace file bash-completion man-db bsdextrautils python3
)

HOMEBREW_PACKAGES=(cmake ninja pkg-config qt ffmpeg libserialport zlib googletest google-benchmark sox librsvg hyperfine)

missing_debian_packages() {
  local pkg
  for pkg in "${DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

case "$(uname -s)" in
  Linux)
    mapfile -t missing < <(missing_debian_packages)
    [ "${#missing[@]}" -eq 0 ] && exit 0
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    ;;
  Darwin)
    for pkg in "${HOMEBREW_PACKAGES[@]}"; do
      brew list --formula "$pkg" >/dev/null 2>&1 || brew install --quiet "$pkg"
    done
    ;;
  *)
    echo "Système non pris en charge : $(uname -s)" >&2
    exit 1
    ;;
esac
