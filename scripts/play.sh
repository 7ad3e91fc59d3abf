#!/usr/bin/env bash
# Sets up, builds (with the data set) and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/game/estatory "$@"
