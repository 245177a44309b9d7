#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and runs it. Extra arguments go to the game
# (for example: scripts/run-game.sh ovlevel=build/release/bin/Assets/Levels/lv02, the staged action level
# with the navigation mesh the build made). KIV_JOBS: build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Compiler cache hits across checkouts in other folders (CI builds a fresh clone elsewhere).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF >/dev/null
jobs=${KIV_JOBS:-$(nproc)}
cmake --build build/release -j "$jobs" --target pellow
exec build/release/bin/pellow "$@"
