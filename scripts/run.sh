#!/usr/bin/env bash
# Installs what is missing, builds Tovexa and starts it against the simulated
# board, whose memory is kept in build/simulated-board.state between runs, and
# whose sounds are kept in a journal of their own, build/simulated-journal.sqlite,
# not in the user's.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release
export TOVEXA_SIMULATOR="${TOVEXA_SIMULATOR-$PWD/build/simulated-board.state}"
export TOVEXA_JOURNAL="${TOVEXA_JOURNAL-$PWD/build/simulated-journal.sqlite}"
exec build/release/app/tovexa "$@"
