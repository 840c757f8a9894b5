#!/usr/bin/env bash
# Builds the package in build/package: a Release build without tests, then
# CPack (a .deb on Linux, a .dmg holding Tovexa.app on macOS). Prints the
# package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/package
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations), as a package built by Debian's own tools would have them.
flags=()
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  flags=(-DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF \
  -DTOVEXA_SANITIZE=OFF -DTOVEXA_REQUIRE_MAN_PAGE=ON "${launcher[@]}" "${flags[@]}" >/dev/null
cmake --build "$build"
rm -f "$build"/*.deb "$build"/*.dmg
(cd "$build" && cpack >/dev/null)
ls "$PWD/$build"/*.deb "$PWD/$build"/*.dmg 2>/dev/null
