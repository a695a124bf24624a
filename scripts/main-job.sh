#!/usr/bin/env bash
# Installs what is missing, builds the module, and shows that it loads and what it says of itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test host

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
./build/tests/kaspotrd_load_check build/kaspotrd80.so
