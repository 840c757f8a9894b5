#!/usr/bin/env bash
# Renders icon.svg to the 256 × 256 RGBA PNG embedded in the program.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y -c:v librsvg -i icon.svg -frames:v 1 -pix_fmt rgba icon.png
