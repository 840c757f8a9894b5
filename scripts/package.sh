#!/usr/bin/env bash
# Builds the package in build/package: a Release build without tests, then
# CPack (a .deb on Linux, a .dmg holding Tovexa.app on macOS). Arguments go
# to CMake, e.g. -DTOVEXA_FIRMWARE_HEX=/path/to/firmware.hex. Prints the
# package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/package
options=(-DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF -DTOVEXA_SANITIZE=OFF -DTOVEXA_PACKAGING=ON)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ "$(uname -s)" = Linux ]; then
  # Debian's hardening flags (stack protector, fortified functions, read-only
  # relocations), as Debian's own tools would build the package.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  options+=(-DTOVEXA_REQUIRE_MAN_PAGE=ON
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B "$build" -G Ninja "${options[@]}" "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/*.deb "$build"/*.dmg
(cd "$build" && cpack >/dev/null)
shopt -s nullglob
packages=("$PWD/$build"/*.deb "$PWD/$build"/*.dmg)
printf '%s\n' "${packages[@]}"
