#!/usr/bin/env bash
# Our conversion beside the command a user would type instead, whole process
# against whole process, on the same files in one run: a 3-minute 48 kHz
# stereo MP3 and the same as FLAC.
#   tovexa convert FILE -o /dev/null
#   ffmpeg -i FILE -ac 1 -ar 44100 -f s16le -y /dev/null
# Time with hyperfine, peak memory with /usr/bin/time; then our road from a
# file to the board's pages inside one process (bench/audio_bench).
# Usage: scripts/bench_audio.sh [BUILD_DIR] (default build/bench); RUNS=10.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/bench}"
runs="${RUNS:-10}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_BENCH=ON \
  -DTOVEXA_BUILD_TESTS=OFF -DTOVEXA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovexa audio_bench -j2 >/dev/null

data="$build/bench-audio"
files=("$data/bench_stereo_48000.mp3" "$data/bench_stereo_48000.flac")
if [ ! -f "${files[0]}" ] || [ ! -f "${files[1]}" ]; then
  bash scripts/make_audio_fixtures.sh --bench "$data" >/dev/null
fi

tovexa="$build/app/tovexa"
ffmpeg_command() { echo "ffmpeg -nostdin -v error -i $1 -ac 1 -ar 44100 -f s16le -y /dev/null"; }

# The peak resident memory of a command, in MB.
peak_mb() {
  if [ "$(uname -s)" = Darwin ]; then
    /usr/bin/time -l "$@" 2>&1 >/dev/null | awk '/maximum resident set size/ { printf "%.1f", $1 / 1048576 }'
  else
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ { printf "%.1f", $6 / 1024 }'
  fi
}

for f in "${files[@]}"; do
  echo "== $(basename "$f")"
  hyperfine -N --warmup 2 --runs "$runs" \
    "$tovexa convert $f -o /dev/null" "$(ffmpeg_command "$f")"
  # shellcheck disable=SC2046
  echo "peak memory: tovexa $(peak_mb "$tovexa" convert "$f" -o /dev/null) MB," \
    "ffmpeg $(peak_mb $(ffmpeg_command "$f")) MB"
  echo
done

echo "== our road from file to pages, in process"
"$build/bench/audio_bench" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true "${files[@]}"
