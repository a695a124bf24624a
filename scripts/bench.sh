#!/usr/bin/env bash
# Runs the benchmarks and, when kaspot is part of the tree, times kaspot convert of large three-band images
# against reading the same file with cat, in the same run, and records kaspot's peak memory.
# Usage: scripts/bench.sh [--quick]   (--quick: short benchmark runs and the 64 MiB image only)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
[ "${1:-}" = "--quick" ] && quick=true

groups="build bench"
[ -d host ] && groups="$groups host"
# shellcheck disable=SC2086
bash scripts/install-deps.sh $groups

build=build-bench
cmake -S . -B "$build" -G Ninja -DKASPOTRD_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

echo "== Machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket)' || true

if $quick; then
    bench_flags=(--benchmark_min_time=0.01)
else
    bench_flags=(--benchmark_repetitions=6 --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true)
fi
for program in row_delivery_bench recognition_bench; do
    echo "== $program"
    "$build/bench/kaspotrd_$program" "${bench_flags[@]}"
done

kaspot="$build/kaspot"
if [ ! -x "$kaspot" ]; then
    echo "== kaspot is not built in this tree: no end-to-end timing"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds_now() { date +%s.%N; }

# The best wall-clock time of three runs of a command, in seconds.
best_of_three() {
    local best="" start end elapsed
    for _ in 1 2 3; do
        start=$(seconds_now)
        "$@"
        end=$(seconds_now)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
            best=$elapsed
        fi
    done
    echo "$best"
}

read_with_cat() { cat "$1" >/dev/null; }
# The least any converter pays to put as many bytes in place: a plain copy through user space.
copy_with_dd() { dd if="$1" of="$2" bs=1M status=none; }

# kaspot convert under /usr/bin/time, which leaves its peak resident set and processor times in $work/time.txt.
# TIFF is written uncompressed, so that both outputs measure delivery and writing rather than Deflate.
convert_once() {
    local flags=(--no-progress)
    [[ "$2" == *.tif ]] && flags+=(--uncompressed)
    /usr/bin/time -v -o "$work/time.txt" "$kaspot" convert "${flags[@]}" "$1" "$2"
}

# Where the outputs go: beside the image, and into memory when a tmpfs is at hand (kaspot syncs its output to
# the device before it renames it into place, so on a disk the device's write speed bounds the time).
output_dirs=("$work")
memory_dir=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    memory_dir=$(mktemp -d /dev/shm/kaspot-bench-XXXXXX)
    output_dirs+=("$memory_dir")
    trap 'rm -rf "$work" "$memory_dir"' EXIT
fi

# A three-band image of columns × rows random samples, converted to .ppm and to uncompressed .tif.
measure_image() {
    local label=$1 columns=$2 rows=$3
    local image="$work/$label.bil"
    head -c $((columns * rows * 3)) /dev/urandom >"$image"
    printf 'NCOLS %d\nNROWS %d\nNBANDS 3\nNBITS 8\nLAYOUT BIL\n' "$columns" "$rows" >"$work/$label.hdr"
    read_with_cat "$image"
    local cat_seconds
    cat_seconds=$(best_of_three read_with_cat "$image")
    echo "$label ($columns x $rows x 3 = $(stat -c %s "$image") bytes): cat to /dev/null ${cat_seconds}s"
    for dir in "${output_dirs[@]}"; do
        local where="disk"
        [ "$dir" = "$memory_dir" ] && where="tmpfs"
        local copy_seconds
        copy_seconds=$(best_of_three copy_with_dd "$image" "$dir/$label.copy")
        rm -f "$dir/$label.copy"
        awk -v where="$where" -v s="$copy_seconds" -v c="$cat_seconds" 'BEGIN {
            printf "  dd copy of the image on %s: %.3fs = %.2f x cat\n", where, s, s / c }'
        for extension in ppm tif; do
            local output="$dir/$label.$extension" seconds
            seconds=$(best_of_three convert_once "$image" "$output")
            awk -F': ' -v ext="$extension" -v where="$where" -v s="$seconds" -v c="$cat_seconds" '
                /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { kb = $2 }
                END { printf "  kaspot convert to .%s on %s: %.3fs = %.2f x cat", ext, where, s, s / c
                      printf " (last run: cpu %.2fs, peak memory %.1f MiB)\n", user + sys, kb / 1024 }' "$work/time.txt"
            rm -f "$output"
        done
    done
    rm -f "$image"
}

echo "== kaspot convert against cat (best of three runs each; the image is in the page cache)"
measure_image image-64MiB 8192 2730
if ! $quick; then
    measure_image image-1GiB 8192 43690
fi
