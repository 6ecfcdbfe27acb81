#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test suite (the Debian package among them); then the Windows build's suites
# under Wine; then builds the fuzzers with clang and runs each for a minute; last, the program
# in Release with GCC and with clang, where any warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset linux-test
cmake --build --preset linux-test
ctest --preset linux-test
bash scripts/test-windows.sh build/linux-test
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
cmake --preset release-gcc
cmake --build --preset release-gcc
cmake --preset release-clang
cmake --build --preset release-clang
