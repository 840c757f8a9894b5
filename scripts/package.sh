#!/usr/bin/env bash
# Builds the package in build/package: a Release build without tests, then
# CPack (a .deb on Linux, a .dmg holding Tovexa.app on macOS). Arguments go
# to CMake, e.g. -DTOVEXA_FIRMWARE_HEX=/path/to/firmware.hex. Prints the
# package's path on its last line; says on standard error which firmware and
# format guard the package embeds.
#   scripts/package.sh [--configure-only] [CMAKE_ARGUMENT...]
# --configure-only stops once the build is configured and its settings said.
# TOVEXA_PACKAGE_BUILD names another build folder than build/package.
set -euo pipefail
cd "$(dirname "$0")/.."

configure_only=false
if [ "${1-}" = --configure-only ]; then
  configure_only=true
  shift
fi

bash scripts/setup.sh

build=${TOVEXA_PACKAGE_BUILD:-build/package}
options=(-DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF -DTOVEXA_SANITIZE=OFF -DTOVEXA_PACKAGING=ON)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ "$(uname -s)" = Linux ]; then
  # Debian's hardening flags (stack protector, fortified functions, read-only
  # relocations), as Debian's own tools would build the package.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  options+=(
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
# The firmware and the format guard are cached: given once, they would stay
# in every later package built here. Each run takes them back to their
# defaults, unless its arguments set them again.
cmake -S . -B "$build" -G Ninja "${options[@]}" -UTOVEXA_FIRMWARE_HEX -UTOVEXA_FORMAT_GUARD "$@" \
  >/dev/null
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
firmware=$(cached TOVEXA_FIRMWARE_HEX)
kind="the maker's, or another chosen image"
if cmp -s "$firmware" firmware/standin_firmware.hex; then
  kind="the stand-in, which flashes only the simulated board"
fi
echo "package.sh: embeds the firmware $firmware ($kind) and the format guard $(cached TOVEXA_FORMAT_GUARD)" >&2
$configure_only && exit 0
cmake --build "$build"
rm -f "$build"/*.deb "$build"/*.dmg
(cd "$build" && cpack >/dev/null)
shopt -s nullglob
packages=("$PWD/$build"/*.deb "$PWD/$build"/*.dmg)
printf '%s\n' "${packages[@]}"
