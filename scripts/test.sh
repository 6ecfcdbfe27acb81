#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test suite; then the Windows build's suites under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset linux-test
cmake --build --preset linux-test
ctest --preset linux-test
bash scripts/test-windows.sh build/linux-test
