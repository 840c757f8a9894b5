#!/usr/bin/env bash
# The window shows without waiting for FFmpeg or Qt Multimedia: the program
# must not load them, nor anything that loads them, when it starts. Its
# modules do load them, which also shows that the names looked for are the
# ones the system uses.
#   startup_libraries_test.sh PROGRAM FFMPEG_MODULE SOUND_OUTPUT_MODULE
set -euo pipefail
program=$1 ffmpeg_module=$2 sound_output_module=$3

needs() {
  ldd "$1" | grep -o "$2[^ ]*" | head -n1 || true
}

status=0
for library in libavformat libavcodec libavutil libQt6Multimedia; do
  found=$(needs "$program" "$library")
  if [ -n "$found" ]; then
    echo "the program loads $found as it starts" >&2
    status=1
  fi
done
for library in libavformat libavcodec libavutil; do
  [ -n "$(needs "$ffmpeg_module" "$library")" ] ||
    { echo "the FFmpeg module does not load $library" >&2; status=1; }
done
[ -n "$(needs "$sound_output_module" libQt6Multimedia)" ] ||
  { echo "the sound output module does not load libQt6Multimedia" >&2; status=1; }
exit "$status"
