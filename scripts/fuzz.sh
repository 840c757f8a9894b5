#!/usr/bin/env bash
# Builds every libFuzzer target with clang in build/fuzz and runs each for
# N seconds (first argument, default 5). Fails on the first crash; the
# crashing input is left in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
build=build/fuzz
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DTOVEXA_BUILD_FUZZERS=ON -DTOVEXA_BUILD_TESTS=OFF \
  -DTOVEXA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovexa_fuzzers -j2

mkdir -p "$build/crashes"
while IFS= read -r fuzzer; do
  [ -n "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  # Real files give the fuzzers a head start into the formats.
  case "$name" in
    fuzz_wav_reader | fuzz_general_decoder) cp -n tests/audio/fixtures/* "$corpus"/ ;;
    fuzz_flash_blocks | fuzz_strict_hex) cp -n firmware/standin_firmware.hex "$corpus"/ ;;
  esac
  echo "== $name: ${seconds} s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$corpus" "${seeds[@]}"
done < "$build/fuzzers.txt"
