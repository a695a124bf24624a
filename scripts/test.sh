#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs the tests, leg by leg:
#   native     GCC and Clang builds with every test, the module configured alone, the formatting
#   packages   the Debian packages built, checked by lintian, unpacked and run
#   windows    the 32-bit Windows DLL and kaspot.exe, tested under Wine
#   hardening  sanitizers, fuzzers, clang-tidy and cppcheck
# Usage: scripts/test.sh [LEG]...   (every leg when none is named; KASPOTRD_SKIP_WINDOWS=1 leaves out windows)
# The presets are in CMakePresets.json; `cmake --workflow --preset dev` builds and runs the unit tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_native() {
    bash scripts/install-deps.sh build test host gdal archives fuzz lint bench
    for preset in default clang; do
        echo "== $preset build and tests"
        # The GDAL tests are part of this leg, whatever an earlier configure of the same folder found.
        cmake --preset "$preset" -DKASPOTRD_BUILD_GDAL=ON -DKASPOTRD_BUILD_TESTS=ON
        cmake --build --preset "$preset" -j "$jobs"
        ctest --preset "$preset" -j "$jobs"
    done
    echo "== The module alone, configured with a compiler and CMake only"
    cmake --preset module-only >/dev/null
    cmake --build --preset module-only -j "$jobs"
    echo "== Formatting"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

run_packages() {
    echo "== Debian packages: built by cpack, checked by lintian, unpacked and run"
    bash scripts/packages.sh
}

run_windows() {
    [ "${KASPOTRD_SKIP_WINDOWS:-0}" = 1 ] && { echo "== Windows: skipped (KASPOTRD_SKIP_WINDOWS=1)"; return; }
    echo "== Windows: the 32-bit DLL, tested under Wine"
    bash scripts/windows.sh
}

run_hardening() {
    echo "== Hardening: sanitizers, fuzzing, static checks"
    bash scripts/hardening.sh
}

legs=("$@")
[ ${#legs[@]} -eq 0 ] && legs=(native packages windows hardening)
for leg in "${legs[@]}"; do
    case "$leg" in
        native) run_native ;;
        packages) run_packages ;;
        windows) run_windows ;;
        hardening) run_hardening ;;
        *) echo "unknown leg: $leg (native, packages, windows, hardening)" >&2; exit 2 ;;
    esac
done
