#!/usr/bin/env bash
# Builds the game (release) and starts it; arguments go to the game (see --help).
# Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release
cmake --build --preset release -j "$jobs" --target skyreach
exec build/release/app/skyreach "$@"
