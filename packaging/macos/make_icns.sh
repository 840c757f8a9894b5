#!/usr/bin/env bash
# Renders the icon's SVG at every size an .icns holds and packs them:
#   make_icns.sh ICON.svg OUT.icns
# Needs rsvg-convert (Homebrew librsvg) and iconutil (macOS).
set -euo pipefail

svg=$1
icns=$2
iconset="${icns%.icns}.iconset"
rm -rf "$iconset"
mkdir -p "$iconset"
for size in 16 32 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$iconset/icon_${size}x${size}.png"
  rsvg-convert -w $((size * 2)) -h $((size * 2)) "$svg" -o "$iconset/icon_${size}x${size}@2x.png"
done
iconutil -c icns "$iconset" -o "$icns"
