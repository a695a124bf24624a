#!/usr/bin/env bash
# Runs the benchmarks and, when kaspot is part of the tree, times kaspot convert of large three-band images
# against reading the same file with cat, in the same run, and records kaspot's peak memory; then times its
# compressed outputs (PNG, Deflate TIFF) side by side with gdal_translate's, when GDAL is installed, on the same
# smooth image with noise.
# Usage: scripts/bench.sh [--quick]   (--quick: short benchmark runs, the 64 MiB image only, one run of each
# compressed conversion and no 1 GiB image)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
[ "${1:-}" = "--quick" ] && quick=true

groups="build bench"
[ -d kaspot ] && groups="$groups host"
# shellcheck disable=SC2086
bash scripts/install-deps.sh $groups

build=build-bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"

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

bash bench/gdal_read_bench.sh "$build" "${1:-}"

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

# Compressed outputs, on a scene kaspot_bench_image makes: smooth gradients with noise, 8000 x 4000 x 3 (96 MB).
# GDAL is given the same pixels as the uncompressed TIFF kaspot writes, which it reads as fast as a copy.
runs=3
$quick && runs=1

# Runs the two commands in turn, runs times, and prints the best wall-clock time of each, in seconds; the peak
# memory and processor time of each command's last run are left in $work/time-a.txt and $work/time-b.txt.
best_of_pair() {
    local command_a=$1 command_b=$2 best_a="" best_b="" elapsed
    for _ in $(seq "$runs"); do
        for side in a b; do
            local command=$command_a
            [ "$side" = b ] && command=$command_b
            local start end
            start=$(seconds_now)
            eval "/usr/bin/time -v -o $work/time-$side.txt $command"
            end=$(seconds_now)
            elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
            if [ "$side" = a ]; then
                if [ -z "$best_a" ] || awk -v e="$elapsed" -v b="$best_a" 'BEGIN { exit !(e < b) }'; then best_a=$elapsed; fi
            elif [ -z "$best_b" ] || awk -v e="$elapsed" -v b="$best_b" 'BEGIN { exit !(e < b) }'; then
                best_b=$elapsed
            fi
        done
    done
    echo "$best_a $best_b"
}

peak_and_cpu() {
    awk -F': ' '/User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { kb = $2 }
        END { printf "cpu %.2fs, peak memory %.1f MiB", user + sys, kb / 1024 }' "$1"
}

# One line comparing kaspot (a) with another command (b): both times, their ratio, both sizes and peaks.
compare() {
    local label=$1 kaspot_command=$2 other_label=$3 other_command=$4 kaspot_output=$5 other_output=$6
    local times
    times=$(best_of_pair "$kaspot_command" "$other_command")
    local a=${times% *} b=${times#* }
    local size_a size_b
    size_a=$(stat -c %s "$kaspot_output")
    size_b=$(stat -c %s "$other_output")
    awk -v l="$label" -v o="$other_label" -v a="$a" -v b="$b" -v sa="$size_a" -v sb="$size_b" 'BEGIN {
        printf "  %s: kaspot %.3fs, %s %.3fs: kaspot takes %.3f x the time (%.1f x as fast);", l, a, o, b, a / b, b / a
        printf " sizes %d and %d bytes = %.4f\n", sa, sb, sa / sb }'
    echo "    kaspot: $(peak_and_cpu "$work/time-a.txt"); $other_label: $(peak_and_cpu "$work/time-b.txt")"
}

out_dir=${memory_dir:-$work}
scene="$work/scene"
"$build/kaspot_bench_image" "$scene" 8000 4000
"$kaspot" convert --no-progress --uncompressed "$scene.bil" "$work/scene-plain.tif"
echo "== Compressed outputs of the 96 MB scene (8000 x 4000 x 3, smooth with noise; best of $runs runs each, in turn)"
echo "  kaspot uses $(nproc) threads by default; outputs in $out_dir"
k="$kaspot convert --no-progress"
if command -v gdal_translate >/dev/null; then
    g="gdal_translate -q"
    compare "PNG" "$k $scene.bil $out_dir/k.png" "gdal_translate -of PNG" "$g -of PNG $work/scene-plain.tif $out_dir/g.png" \
        "$out_dir/k.png" "$out_dir/g.png"
    compare "PNG, kaspot on one thread" "$k --threads 1 $scene.bil $out_dir/k1.png" "gdal_translate -of PNG" \
        "$g -of PNG $work/scene-plain.tif $out_dir/g.png" "$out_dir/k1.png" "$out_dir/g.png"
    cmp "$out_dir/k.png" "$out_dir/k1.png" && echo "  PNG: the same bytes on $(nproc) threads and on one"
    compare "Deflate TIFF" "$k $scene.bil $out_dir/k.tif" "gdal_translate NUM_THREADS=ALL_CPUS" \
        "$g -co COMPRESS=DEFLATE -co NUM_THREADS=ALL_CPUS $work/scene-plain.tif $out_dir/g.tif" \
        "$out_dir/k.tif" "$out_dir/g.tif"
    compare "Deflate TIFF, GDAL on one thread" "$k $scene.bil $out_dir/k.tif" "gdal_translate COMPRESS=DEFLATE" \
        "$g -co COMPRESS=DEFLATE $work/scene-plain.tif $out_dir/g.tif" "$out_dir/k.tif" "$out_dir/g.tif"
    $k --threads 1 "$scene.bil" "$out_dir/k1.tif"
    cmp "$out_dir/k.tif" "$out_dir/k1.tif" && echo "  Deflate TIFF: the same bytes on $(nproc) threads and on one"
else
    echo "  gdal_translate is not installed (scripts/install-deps.sh gdal): kaspot alone"
    for extension in png tif; do
        seconds=$(best_of_three "$kaspot" convert --no-progress "$scene.bil" "$out_dir/k.$extension")
        echo "  .$extension: kaspot ${seconds}s, $(stat -c %s "$out_dir/k.$extension") bytes"
    done
fi
for level in --fast --best; do
    for extension in png tif; do
        seconds=$(best_of_three "$kaspot" convert --no-progress "$level" "$scene.bil" "$out_dir/k.$extension")
        echo "  kaspot $level .$extension: ${seconds}s, $(stat -c %s "$out_dir/k.$extension") bytes"
    done
done
rm -f "$out_dir"/k.* "$out_dir"/k1.* "$out_dir"/g.* "$scene.bil" "$work/scene-plain.tif"

if ! $quick; then
    # Peak memory does not grow with the image: a 1 GiB scene (8192 x 43690 x 3) at the default thread count.
    echo "== Peak memory converting a 1 GiB scene (8192 x 43690 x 3) on $(nproc) threads"
    "$build/kaspot_bench_image" "$scene" 8192 43690
    for extension in png tif; do
        /usr/bin/time -v -o "$work/time-a.txt" "$kaspot" convert --no-progress "$scene.bil" "$out_dir/k.$extension"
        echo "  .$extension: $(peak_and_cpu "$work/time-a.txt")"
        rm -f "$out_dir/k.$extension"
    done
    rm -f "$scene.bil"
fi
