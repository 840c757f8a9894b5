#!/usr/bin/env bash
# Renders the window in its main states, light and dark, to PNG files:
#   scripts/screenshots.sh [OUT_DIR]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/screenshots}"
cmake -S . -B build/screenshots-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build/screenshots-build --target tovexa_render_states
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
for appearance in light dark; do
  build/screenshots-build/ui/tovexa_render_states "$out" "$appearance"
done
