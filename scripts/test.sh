#!/usr/bin/env bash
# Installs what is missing, runs each fuzzer briefly (so that they keep
# building), builds the Debian package and checks it from the outside (on
# Linux), then builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

bash scripts/fuzz.sh 5

if [ "$(uname -s)" = Linux ]; then
  bash scripts/package.sh
  bash scripts/check_package.sh build/package/tovexa_*.deb
fi

# The tests expect the default firmware and format guard, whatever an
# earlier configure of build/test was given.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEXA_SANITIZE=ON \
  -UTOVEXA_FIRMWARE_HEX -UTOVEXA_FORMAT_GUARD >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 300
