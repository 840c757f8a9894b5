#!/usr/bin/env bash
# Launch to visible of Tovexa against a minimal Qt Quick window with the
# same controls, both Release builds, under Xvfb with the software renderer,
# runs alternating:
#   bash scripts/startup/measure.sh [RUNS]     (default 20)
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build/startup -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build/startup --target tovexa
cmake -S scripts/startup/minimal -B build/startup-minimal -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/startup-minimal
python3 scripts/startup/measure.py build/startup/app/tovexa build/startup-minimal/minimal_window \
  --runs "${1:-20}"
