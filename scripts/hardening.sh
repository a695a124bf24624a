#!/usr/bin/env bash
# The hardening legs of CI: every test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), each
# fuzz target for a bounded time (build-fuzz, clang), and clang-tidy and cppcheck over the sources.
# Usage: scripts/hardening.sh [sanitize] [fuzz] [lint]   (all three when none is named)
# FUZZ_SECONDS sets the time of each fuzzer (60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_targets="keyword_scan color_table whole_path reader_lines world_file findings gdal_open"
lint_dirs=$(for dir in rules kaspotrd host kaspot gdal; do if [ -d "$dir" ]; then printf "%s " "$dir"; fi; done)
lint_dirs=${lint_dirs% }

run_sanitized_tests() {
    # clang too, for the contract's checks of the Windows layouts, which run in every build of the tests.
    bash scripts/install-deps.sh build test host gdal archives fuzz
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    ctest --preset asan -j "$jobs"
}

# Each fuzzer grows a working corpus in build-fuzz, seeded from the committed one; a crash leaves its input in
# build-fuzz/crash-<target>-* and fails the run.
run_fuzzers() {
    bash scripts/install-deps.sh build host fuzz gdal
    cmake --preset fuzz
    # The fuzzers, and the module and GDAL plug-in that gdal_open loads. Everything links clang's shared sanitizer
    # runtime (-shared-libsan), which must come first in a process: the fuzzers run with it preloaded.
    cmake --build build-fuzz -j "$jobs" --target $(printf 'fuzz_%s ' $fuzz_targets) kaspotrd80 gdal_GeoSPOT
    local runtime
    runtime=$(clang++ -print-file-name="libclang_rt.asan-$(uname -m).so")
    [ -f "$runtime" ] || runtime=$(clang++ -print-file-name=libclang_rt.asan.so)
    [ -f "$runtime" ] || { echo "fuzz: clang++ has no shared AddressSanitizer runtime (libclang-rt-dev)" >&2; exit 1; }
    for target in $fuzz_targets; do
        mkdir -p "build-fuzz/corpus/$target"
        log="build-fuzz/fuzz-$target.log"
        dictionary=()
        if [ -f "fuzz/$target.dict" ]; then
            dictionary=(-dict="fuzz/$target.dict")
        fi
        if ! LD_PRELOAD="$runtime" "build-fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=10 \
            -print_final_stats=1 "${dictionary[@]}" -artifact_prefix="build-fuzz/crash-$target-" \
            "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
            tail -n 60 "$log"
            echo "fuzz $target: failed, see $log" >&2
            return 1
        fi
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: $executions executions in $fuzz_seconds s, no crash"
    done
}

run_lint() {
    bash scripts/install-deps.sh build host gdal lint
    cmake --preset lint >/dev/null
    # The sources this build compiles (the Windows layer is the Windows build's), as the compiler sees them.
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' build-lint/compile_commands.json | sort -u |
        grep -E "^$PWD/($(tr ' ' '|' <<<"$lint_dirs"))/" >build-lint/sources.txt
    # Findings fail clang-tidy; they are judged by what it printed, so that all of them show at once. Each group
    # of sources writes a log of its own: runs side by side on one pipe could cut each other's lines.
    rm -rf build-lint/tidy && mkdir -p build-lint/tidy
    split -l 4 -d -a 4 build-lint/sources.txt build-lint/tidy/sources-
    find build-lint/tidy -name 'sources-*' -print0 | xargs -0 -P "$jobs" -n 1 sh -c \
        'xargs clang-tidy -p build-lint --quiet <"$1" >"$1.log" 2>&1 || true' _
    # Left out: the counts of warnings in headers not checked, and clang-tidy 19's progress through its files.
    cat build-lint/tidy/*.log |
        { grep -vE '^([0-9]+ warnings? (and [0-9]+ errors? )?generated\.|\[[0-9]+/[0-9]+\] Processing file .*)$' ||
            true; } >build-lint/clang-tidy.log
    if [ -s build-lint/clang-tidy.log ]; then
        cat build-lint/clang-tidy.log
        echo "clang-tidy: findings above" >&2
        return 1
    fi
    echo "clang-tidy: clean over $(wc -l <build-lint/sources.txt) sources in $lint_dirs"
    # cppcheck 2.11 and later also say, as a finding, where they limit their analysis of branches.
    cppcheck --enable=warning,style,performance,portability --std=c++17 --language=c++ --error-exitcode=1 \
        --inline-suppr --quiet -j "$jobs" -I . --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
        --suppress=normalCheckLevelMaxBranches --file-list=build-lint/sources.txt
    echo "cppcheck: clean over the same sources"
}

legs=("$@")
[ ${#legs[@]} -eq 0 ] && legs=(sanitize fuzz lint)
for leg in "${legs[@]}"; do
    case "$leg" in
        sanitize) run_sanitized_tests ;;
        fuzz) run_fuzzers ;;
        lint) run_lint ;;
        *) echo "unknown leg: $leg" >&2; exit 2 ;;
    esac
done
