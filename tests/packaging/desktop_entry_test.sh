#!/usr/bin/env bash
# The desktop entry as desktop-file-validate reads it: not an error, a
# warning or a hint (one main category, as the menu specification asks, so
# that the entry shows once in the menu).
#   desktop_entry_test.sh packaging/linux/tovexa.desktop
set -uo pipefail
if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is not installed (desktop-file-utils)" >&2
  exit 77
fi
said=$(desktop-file-validate "$1" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$said" ]; then
  printf 'FAIL desktop-file-validate %s (status %s):\n%s\n' "$1" "$status" "$said" >&2
  exit 1
fi
echo "desktop entry: valid, nothing to say"
