#!/usr/bin/env bash
# Makes the small audio files the audio tests decode: a 441 Hz tone at half
# scale in each container and codec the general decoder must read, mono and
# stereo, at several rates. The files are committed; run this again only to
# change them.
#
#   scripts/make_audio_fixtures.sh                 # into tests/audio/fixtures
#   scripts/make_audio_fixtures.sh --bench DIR     # 3-minute 48 kHz stereo MP3
#                                                  # and the same as FLAC, for
#                                                  # the benchmark
set -euo pipefail
cd "$(dirname "$0")/.."

ff() {
  ffmpeg -hide_banner -loglevel error -nostdin -y "$@"
}

# tone SECONDS CHANNELS RATE: a lavfi source of the tone, the same in every channel.
tone() {
  local seconds=$1 channels=$2 rate=$3 expr="0.5*sin(2*PI*441*t)" exprs
  exprs=$expr
  for ((c = 1; c < channels; c++)); do exprs="$exprs|$expr"; done
  echo "aevalsrc=exprs=$exprs:s=$rate:d=$seconds"
}

# Keeps encoder versions and dates out of the files so that they rebuild alike.
EXACT=(-fflags +bitexact -flags:a +bitexact -map_metadata -1)

make_bench() {
  local dir=$1
  mkdir -p "$dir"
  # Pink noise in one channel and a sine in the other: content that does not
  # compress to nothing, as a pure tone would make FLAC unrealistically cheap.
  ff -f lavfi -i "anoisesrc=color=pink:duration=180:sample_rate=48000:amplitude=0.3" \
    -f lavfi -i "sine=frequency=440:duration=180:sample_rate=48000" \
    -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k "$dir/bench_stereo_48000.mp3"
  ff -i "$dir/bench_stereo_48000.mp3" "$dir/bench_stereo_48000.flac"
  ls -l "$dir"/bench_stereo_48000.*
}

if [ "${1-}" = "--bench" ]; then
  make_bench "${2:?--bench needs a directory}"
  exit 0
fi

out=tests/audio/fixtures
mkdir -p "$out"
short=0.1  # uncompressed files stay a few KB
long=0.25

ff -f lavfi -i "$(tone $long 1 44100)" "${EXACT[@]}" -c:a libmp3lame -b:a 64k "$out/tone_mono_44100.mp3"
ff -f lavfi -i "$(tone $long 2 48000)" "${EXACT[@]}" -c:a aac -b:a 64k "$out/tone_stereo_48000.m4a"
ff -f lavfi -i "$(tone $long 1 22050)" "${EXACT[@]}" -c:a flac -sample_fmt s16 "$out/tone_mono_22050.flac"
# Eleven short frames, so that one can be spoilt while threads decode others.
ff -f lavfi -i "$(tone $long 1 22050)" "${EXACT[@]}" -c:a flac -sample_fmt s16 -frame_size 512 \
  "$out/tone_mono_22050_512.flac"
ff -f lavfi -i "$(tone $long 2 44100)" "${EXACT[@]}" -c:a libvorbis -q:a 0 "$out/tone_stereo_44100.ogg"
ff -f lavfi -i "$(tone $short 1 44100)" "${EXACT[@]}" -c:a alac "$out/tone_mono_44100_alac.m4a"
ff -f lavfi -i "$(tone $short 2 22050)" "${EXACT[@]}" -c:a pcm_s16be "$out/tone_stereo_22050.aiff"
ff -f lavfi -i "$(tone $short 1 48000)" "${EXACT[@]}" -c:a pcm_s16le "$out/tone_mono_48000.caf"
ff -f lavfi -i "$(tone $short 2 44100)" "${EXACT[@]}" -c:a pcm_s16le "$out/tone_stereo_44100_s16.wav"
ff -f lavfi -i "$(tone $short 1 48000)" "${EXACT[@]}" -c:a pcm_s24le "$out/tone_mono_48000_s24.wav"
ff -f lavfi -i "$(tone $short 1 22050)" "${EXACT[@]}" -c:a pcm_u8 "$out/tone_mono_22050_u8.wav"
# WAV forms that recorders and editors write and our WAV reader leaves to
# the general decoder: 32-bit integers (sox's default from a float source,
# in the extensible form), 32-bit float, RF64, two ADPCMs, µ-law, and MP3
# frames in a WAV file.
sox -n -r 44100 -c 1 -b 32 -e signed-integer "$out/tone_mono_44100_s32.wav" synth $short sine 441 vol 0.5
sox -n -r 44100 -c 2 -b 32 -e floating-point "$out/tone_stereo_44100_f32.wav" synth $short sine 441 vol 0.5
ff -f lavfi -i "$(tone $short 1 44100)" "${EXACT[@]}" -c:a pcm_s16le -rf64 always "$out/tone_mono_44100_rf64.wav"
ff -f lavfi -i "$(tone $short 1 22050)" "${EXACT[@]}" -c:a adpcm_ms "$out/tone_mono_22050_adpcm_ms.wav"
ff -f lavfi -i "$(tone $short 1 22050)" "${EXACT[@]}" -c:a adpcm_ima_wav "$out/tone_mono_22050_adpcm_ima.wav"
ff -f lavfi -i "$(tone $short 1 8000)" "${EXACT[@]}" -c:a pcm_mulaw "$out/tone_mono_8000_mulaw.wav"
ff -f lavfi -i "$(tone $long 1 44100)" "${EXACT[@]}" -c:a libmp3lame -b:a 64k -f wav "$out/tone_mono_44100_mp3_in.wav"
# Three MP3 frames and nothing else (no tag, no Xing header): FFmpeg's
# probe gives so short a file a weak score, yet its tools decode it.
ff -f lavfi -i "$(tone 0.04 1 44100)" "${EXACT[@]}" -c:a libmp3lame -b:a 64k -write_xing 0 \
  -id3v2_version 0 "$out/three_frames.mp3"
# Eight channels at 96 kHz: 17 times the samples per second the board keeps.
ff -f lavfi -i "$(tone $short 8 96000)" "${EXACT[@]}" -c:a flac -sample_fmt s16 \
  "$out/tone_8ch_96000.flac"
# A picture track ahead of the sound, as some files carry their cover art;
# its FLAC keeps 24 bits, which FFmpeg hands out as 32-bit samples.
ff -f lavfi -i "color=c=red:s=16x16:r=4:d=$short" -f lavfi -i "$(tone $short 1 44100)" \
  -map 0:v -map 1:a "${EXACT[@]}" -c:v mjpeg -c:a flac "$out/picture_first.mkv"

ls -l "$out"
