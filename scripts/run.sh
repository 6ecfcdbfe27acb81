#!/usr/bin/env bash
# Installs what Veltrane needs, builds it and starts it. Arguments go to the program
# (a program number 1..10 runs that shutdown program at once).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux
cmake --build --preset linux
exec ./build/linux/src/app/veltrane "$@"
