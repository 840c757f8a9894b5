#!/usr/bin/env bash
# Installs what is missing, runs each fuzzer briefly (so that they keep
# building), builds the Debian package and checks it from the outside (on
# Linux), configures with the default generator, then builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says how long it took, so that a slow run shows where its time
# went without a profiler.
phase() {
  local name=$1 start=$SECONDS
  shift
  local status=0
  "$@" || status=$?
  echo "test.sh: $name: $((SECONDS - start)) s" >&2
  return "$status"
}

makefiles_build() {
  cmake -S . -B build/makefiles -G "Unix Makefiles" >/dev/null
  cmake --build build/makefiles -j"$(nproc)" --target tovexa tovexa_ui_lint >/dev/null
  build/makefiles/app/tovexa convert tests/audio/fixtures/tone_mono_44100.mp3 \
    -o build/makefiles/tone.wav
}

sanitized_build() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEXA_SANITIZE=ON \
    -UTOVEXA_FIRMWARE_HEX -UTOVEXA_FORMAT_GUARD >/dev/null
  cmake --build build/test
}

phase setup bash scripts/setup.sh

phase fuzzers bash scripts/fuzz.sh 5

if [ "$(uname -s)" = Linux ]; then
  phase package bash scripts/package.sh
  phase "package check" bash scripts/check_package.sh build/package/tovexa_*.deb
fi

# A newcomer's first build uses CMake's default generator, Unix Makefiles,
# whose target graph is stricter than Ninja's (it refuses some cycles that
# Ninja accepts): configure a tree with it as they would, build the program
# and the QML lint there (not the tests: a few minutes, not twenty), and let
# the program decode a file through the module beside it.
phase "makefiles build" makefiles_build

# The tests expect the default firmware and format guard, whatever an
# earlier configure of build/test was given.
phase "sanitized build" sanitized_build
phase tests ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 300
