#!/usr/bin/env bash
# Renders the window in its main states, in the light, dark and mid-grey
# appearances, to PNG files, from a Release build of the current sources:
#   scripts/screenshots.sh [OUT_DIR]    (default: build/screenshots)
#   scripts/screenshots.sh --update     also refreshes docs/screenshots/
# --update copies into docs/screenshots/ each picture the README shows, and
# removes the pictures there that it no longer shows, so that the README
# always pictures the window as it is built now.
set -euo pipefail
cd "$(dirname "$0")/.."

update=false
out=build/screenshots
for argument in "$@"; do
  case "$argument" in
    --update) update=true ;;
    -*)
      echo "usage: scripts/screenshots.sh [--update] [OUT_DIR]" >&2
      exit 2
      ;;
    *) out=$argument ;;
  esac
done

build=build/screenshots-build
options=(-DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" --target tovexa_render_states

# The renderer names each file it writes: only those count below, not a
# picture left in OUT_DIR by an older run.
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
written=""
for appearance in light dark grey; do
  written+=$("$build/ui/tovexa_render_states" "$out" "$appearance")$'\n'
done
printf '%s' "$written"

if $update; then
  shown=$(grep -o 'docs/screenshots/[A-Za-z0-9_-]*\.png' README.md | sort -u)
  if [ -z "$shown" ]; then
    echo "the README shows no picture of docs/screenshots/" >&2
    exit 1
  fi
  mkdir -p docs/screenshots
  for picture in $shown; do
    rendered="$out/$(basename "$picture")"
    if ! grep -qxF "$rendered" <<<"$written"; then
      echo "the README shows $picture, which no state renders" >&2
      exit 1
    fi
    cp "$rendered" "$picture"
    echo "updated $picture"
  done
  for picture in docs/screenshots/*.png; do
    if ! grep -qxF "$picture" <<<"$shown"; then
      rm "$picture"
      echo "removed $picture, which the README does not show"
    fi
  done
fi
