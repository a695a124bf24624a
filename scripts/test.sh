#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors under GCC and Clang, and runs every test.
# The presets are in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test host gdal fuzz lint bench

jobs=$(nproc)
for preset in default clang; do
    echo "== $preset build and tests"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

echo "== The module alone, configured with a compiler and CMake only"
cmake --preset module-only >/dev/null
cmake --build --preset module-only -j "$jobs"

echo "== Debian packages: built by cpack, checked by lintian, unpacked and run"
bash scripts/packages.sh

echo "== Formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

[ "${KASPOTRD_SKIP_WINDOWS:-0}" = 1 ] || bash scripts/windows.sh  # the 32-bit Windows DLL, tested under Wine

echo "== Hardening: sanitizers, fuzzing, static checks"
bash scripts/hardening.sh
