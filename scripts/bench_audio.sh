#!/usr/bin/env bash
# Times our road from a 3-minute 48 kHz stereo MP3 and FLAC to the board's
# pages, beside FFmpeg's own command doing the decoding, mixing and
# resampling on the same files in the same run:
#   ffmpeg -i FILE -ac 1 -ar 44100 -f s16le -
# Usage: scripts/bench_audio.sh [BUILD_DIR] (default build/bench); RUNS=5.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/bench}"
runs="${RUNS:-5}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_BENCH=ON \
  -DTOVEXA_BUILD_TESTS=OFF -DTOVEXA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target audio_bench -j2 >/dev/null

data="$build/bench-audio"
files=("$data/bench_stereo_48000.mp3" "$data/bench_stereo_48000.flac")
if [ ! -f "${files[0]}" ] || [ ! -f "${files[1]}" ]; then
  bash scripts/make_audio_fixtures.sh --bench "$data" >/dev/null
fi

# Mean wall time of one run in milliseconds over $runs runs of a command.
mean_ms() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000000))
}

echo "== ours: file -> decode -> mono -> 44 100 Hz -> pages (in process, $runs repetitions)"
"$build/bench/audio_bench" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true "${files[@]}"

echo
echo "== ffmpeg -i FILE -ac 1 -ar 44100 -f s16le - (whole process, mean of $runs runs)"
for f in "${files[@]}"; do
  printf '%-28s %6s ms\n' "$(basename "$f")" \
    "$(mean_ms ffmpeg -nostdin -v error -i "$f" -ac 1 -ar 44100 -f s16le -)"
  # FFmpeg's own count, without its start-up.
  ffmpeg -nostdin -benchmark -i "$f" -ac 1 -ar 44100 -f s16le - 2>&1 >/dev/null | grep '^bench: utime' |
    sed 's/^/    /'
done
