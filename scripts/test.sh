#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors under GCC and Clang, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test host fuzz lint bench

jobs=$(nproc)
echo "== GCC build and tests"
cmake -S . -B build -G Ninja -DKASPOTRD_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Clang build and tests"
CXX=clang++ cmake -S . -B build-clang -G Ninja -DKASPOTRD_WARNINGS_AS_ERRORS=ON
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"

echo "== Formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

[ "${KASPOTRD_SKIP_WINDOWS:-0}" = 1 ] || bash scripts/windows.sh  # the 32-bit Windows DLL, tested under Wine

echo "== Hardening: sanitizers, fuzzing, static checks"
bash scripts/hardening.sh
