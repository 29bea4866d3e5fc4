#!/usr/bin/env bash
# Installs what is missing, builds Filbrac with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
# Every window as a screen reader reads it.
bash scripts/check-accessibility.sh build/dev
