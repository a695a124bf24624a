#!/usr/bin/env bash
# Runs the benchmarks and, when kaspot is part of the tree, times kaspot convert side by side with a plain cp of
# the same bytes, libvips and (when installed) gdal_translate, in turn, on a one-band terrain, a 16-bit elevation
# model, a three-band smooth scene and three bands of gradients with low-bit noise; every output is decoded and its pixels compared, so
# that no tool wins by writing something else. Records each tool's peak memory and the load at the time. Also
# times side-file lookups against the folder's size (bench/folder_size_bench.sh).
# Usage: scripts/bench.sh [--quick]   (--quick: short benchmark runs, a 64 MiB terrain in place of 1 GiB, one
# run of each pair and no 1 GiB scene)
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
status=0
bash bench/folder_size_bench.sh "$build" "${1:-}" || status=1

kaspot="$build/kaspot"
if [ ! -x "$kaspot" ]; then
    echo "== kaspot is not built in this tree: no end-to-end timing"
    exit 0
fi

# Images and outputs in memory when a tmpfs is at hand, so that the times are the programs' and not a disk's.
work_parent=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && work_parent=/dev/shm
work=$(mktemp -d "$work_parent/kaspot-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds_now() { date +%s.%N; }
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

# The samples of an image file, pixel by pixel, as libvips decodes it: PNG, TIFF and Netpbm alike.
pixels_of() { vips rawsave "$1" "$2"; }

# Checks that OUTPUT decodes to exactly the samples in REFERENCE; a wrong output fails the run.
check_pixels() {
    local reference=$1 output=$2
    [[ "$output" == *.copy ]] && return  # cp's copy of the image itself
    pixels_of "$output" "$work/check.raw"
    if cmp -s "$reference" "$work/check.raw"; then
        echo "    $(basename "$output"): pixels checked"
    else
        echo "    $(basename "$output"): WRONG PIXELS"
        status=1
    fi
    rm -f "$work/check.raw"
}

# One line comparing kaspot (a) with another command (b): both times, their ratio, both sizes and peaks, the
# load; then both outputs checked against the reference samples.
compare() {
    local label=$1 kaspot_command=$2 other_label=$3 other_command=$4 kaspot_output=$5 other_output=$6 reference=$7
    local times
    times=$(best_of_pair "$kaspot_command" "$other_command")
    local a=${times% *} b=${times#* }
    local size_a size_b
    size_a=$(stat -c %s "$kaspot_output")
    size_b=$(stat -c %s "$other_output")
    awk -v l="$label" -v o="$other_label" -v a="$a" -v b="$b" -v sa="$size_a" -v sb="$size_b" 'BEGIN {
        printf "  %s: kaspot %.3fs, %s %.3fs: kaspot takes %.3f x the time;", l, a, o, b, a / b
        printf " sizes %d and %d bytes = %.4f\n", sa, sb, sa / sb }'
    echo "    kaspot: $(peak_and_cpu "$work/time-a.txt"); $other_label: $(peak_and_cpu "$work/time-b.txt"); load $(cut -d' ' -f1-3 /proc/loadavg)"
    check_pixels "$reference" "$kaspot_output"
    check_pixels "$reference" "$other_output"
    rm -f "$kaspot_output" "$other_output"
}

if ! command -v vips >/dev/null; then
    echo "== libvips is not installed (scripts/install-deps.sh bench): no side-by-side timing"
    exit 0
fi
have_gdal=false
command -v gdal_translate >/dev/null && have_gdal=true

k="$kaspot convert --no-progress"
g="gdal_translate -q"
echo "== kaspot beside cp, libvips and gdal_translate; best of $runs runs each, in turn; files in $work"
echo "  kaspot uses $(nproc) threads unless told otherwise"

# A one-band terrain: 1 GiB (32768 x 32768), 64 MiB with --quick. Without a colour table it is a grey image,
# which every tool writes as such; its samples are the reference.
side=32768
$quick && side=8192
terrain="$work/terrain"
"$build/kaspot_bench_image" "$terrain" "$side" "$side" terrain
cat "$terrain.bil" >/dev/null
raw="vips rawload $terrain.bil"
echo "== Uncompressed outputs of the terrain ($side x $side x 1)"
compare "TIFF against cp" "$k --uncompressed $terrain.bil $work/k.tif" "cp" "cp $terrain.bil $work/c.copy" \
    "$work/k.tif" "$work/c.copy" "$terrain.bil"
compare "PGM against cp" "$k $terrain.bil $work/k.pgm" "cp" "cp $terrain.bil $work/c.copy" \
    "$work/k.pgm" "$work/c.copy" "$terrain.bil"
compare "TIFF against libvips" "$k --uncompressed $terrain.bil $work/k.tif" "vips rawload" \
    "$raw $work/v.tif $side $side 1" "$work/k.tif" "$work/v.tif" "$terrain.bil"
compare "PGM against libvips" "$k $terrain.bil $work/k.pgm" "vips rawload" "$raw $work/v.pgm $side $side 1" \
    "$work/k.pgm" "$work/v.pgm" "$terrain.bil"
rm -f "$terrain".*

# The compressed outputs of one band, on a 96 MB terrain: GDAL and libvips with their adaptive PNG filters and
# the horizontal predictor, as kaspot.
"$build/kaspot_bench_image" "$terrain" 12000 8000 terrain
raw="vips rawload $terrain.bil"
echo "== Compressed outputs of a 96 MB terrain (12000 x 8000 x 1)"
compare "PNG against libvips" "$k $terrain.bil $work/k.png" "vips pngsave" \
    "$raw $work/v.png[filter=all] 12000 8000 1" "$work/k.png" "$work/v.png" "$terrain.bil"
compare "Deflate TIFF against libvips" "$k $terrain.bil $work/k.tif" "vips tiffsave" \
    "$raw $work/v.tif[compression=deflate,predictor=horizontal] 12000 8000 1" "$work/k.tif" "$work/v.tif" \
    "$terrain.bil"
if $have_gdal; then
    compare "PNG against GDAL" "$k $terrain.bil $work/k.png" "gdal_translate -of PNG" \
        "$g -of PNG $terrain.bil $work/g.png" "$work/k.png" "$work/g.png" "$terrain.bil"
    compare "Deflate TIFF against GDAL on every core" "$k $terrain.bil $work/k.tif" "gdal_translate NUM_THREADS=ALL_CPUS" \
        "$g -co COMPRESS=DEFLATE -co PREDICTOR=2 -co NUM_THREADS=ALL_CPUS $terrain.bil $work/g.tif" \
        "$work/k.tif" "$work/g.tif" "$terrain.bil"
fi
rm -f "$terrain".*

# A 16-bit elevation model, signed and big-endian as such models are stored, of the 8-bit terrain's bytes: 1 GiB
# (32768 x 16384), 64 MiB with --quick, for the uncompressed outputs; 96 MB (12000 x 4000) for the compressed
# ones and the stretch. GDAL reads it through the plug-in; PNG and PGM hold no sign, so they take the same heights
# 500 higher in unsigned samples. The reference samples are GDAL's reading of the image, in the machine's byte
# order as libvips decodes the outputs; without GDAL, libvips' reading of kaspot's uncompressed TIFF.
plugin_dir="$build/gdal"
have_plugin=false
$have_gdal && [ -f "$plugin_dir/gdal_GeoSPOT.so" ] && have_plugin=true
ours="env GDAL_DRIVER_PATH=$plugin_dir $g"
# BASE: BASE-samples.raw, the samples of BASE.bil as libvips decodes what the tools write of them (named apart
# from BASE, since GDAL's ENVI writer puts its header beside the samples).
samples_of_heights() {
    if $have_plugin; then
        env GDAL_DRIVER_PATH="$plugin_dir" gdal_translate -q -of ENVI "$1.bil" "$1-samples.raw"
    else
        $k --uncompressed "$1.bil" "$work/plain.tif"
        pixels_of "$work/plain.tif" "$1-samples.raw"
        rm -f "$work/plain.tif"
    fi
}
elevation="$work/elevation"
unsigned="$work/elevation-unsigned"
rows=16384
$quick && rows=4096
"$build/kaspot_bench_image" "$elevation" "$side" "$rows" elevation
"$build/kaspot_bench_image" "$unsigned" "$side" "$rows" elevation-unsigned
samples_of_heights "$elevation"
samples_of_heights "$unsigned"
echo "== Uncompressed outputs of the 16-bit elevation model ($side x $rows x 1, two bytes a sample)"
compare "TIFF against cp" "$k --uncompressed $elevation.bil $work/k.tif" "cp" "cp $elevation.bil $work/c.copy" \
    "$work/k.tif" "$work/c.copy" "$elevation-samples.raw"
compare "PGM against cp" "$k $unsigned.bil $work/k.pgm" "cp" "cp $unsigned.bil $work/c.copy" \
    "$work/k.pgm" "$work/c.copy" "$unsigned-samples.raw"
rm -f "$elevation"* "$unsigned"*

"$build/kaspot_bench_image" "$elevation" 12000 4000 elevation
"$build/kaspot_bench_image" "$unsigned" 12000 4000 elevation-unsigned
samples_of_heights "$elevation"
samples_of_heights "$unsigned"
echo "== Compressed outputs and the stretch of a 96 MB 16-bit elevation model (12000 x 4000 x 1)"
if $have_plugin; then
    compare "Deflate TIFF against GDAL on every core" "$k $elevation.bil $work/k.tif" \
        "gdal_translate NUM_THREADS=ALL_CPUS" \
        "$ours -co COMPRESS=DEFLATE -co PREDICTOR=2 -co NUM_THREADS=ALL_CPUS $elevation.bil $work/g.tif" \
        "$work/k.tif" "$work/g.tif" "$elevation-samples.raw"
    compare "Deflate TIFF, both on one thread" "$k --threads 1 $elevation.bil $work/k.tif" "gdal_translate" \
        "$ours -co COMPRESS=DEFLATE -co PREDICTOR=2 $elevation.bil $work/g.tif" "$work/k.tif" "$work/g.tif" \
        "$elevation-samples.raw"
    compare "PNG against GDAL" "$k $unsigned.bil $work/k.png" "gdal_translate -of PNG" \
        "$ours -of PNG $unsigned.bil $work/g.png" "$work/k.png" "$work/g.png" "$unsigned-samples.raw"
    # The stretch's reference is GDAL's scaling of the image's own range, which rounds as kaspot does.
    range=$(env GDAL_DRIVER_PATH="$plugin_dir" gdalinfo -mm "$elevation.bil" |
        sed -n 's/.*Computed Min\/Max=\([-0-9]*\)\.0*,\([-0-9]*\)\.0*.*/\1 \2/p')
    low=${range% *} high=${range#* }
    env GDAL_DRIVER_PATH="$plugin_dir" gdal_translate -q -ot Byte -scale "$low" "$high" 0 255 -of ENVI \
        "$elevation.bil" "$work/stretched.raw"
    compare "PGM by --stretch=$low,$high against GDAL's -scale" "$k --stretch=$low,$high $elevation.bil $work/k.pgm" \
        "gdal_translate -scale -of PNM" "$ours -ot Byte -scale $low $high 0 255 -of PNM $elevation.bil $work/g.pgm" \
        "$work/k.pgm" "$work/g.pgm" "$work/stretched.raw"
    compare "PGM by --stretch (its own range, one pass more) against --stretch=$low,$high" \
        "$k --stretch $elevation.bil $work/k.pgm" "kaspot --stretch=$low,$high" \
        "$k --stretch=$low,$high $elevation.bil $work/g.pgm" "$work/k.pgm" "$work/g.pgm" "$work/stretched.raw"
fi
rm -f "$elevation"* "$unsigned"* "$work"/stretched.*

# Three-band images, 8000 x 4000 x 3 = 96 MB: the smooth scene, and gradients with low-bit noise. Their
# reference samples are GDAL's reading of the image, pixel-interleaved; without GDAL, libvips' reading of
# kaspot's uncompressed TIFF. GDAL and libvips read kaspot's uncompressed TIFF, which costs them no more than a
# copy.
for kind in scene gradients; do
    image="$work/$kind"
    "$build/kaspot_bench_image" "$image" 8000 4000 "$kind"
    $k --uncompressed "$image.bil" "$work/plain.tif"
    if $have_gdal; then
        $g -of ENVI -co INTERLEAVE=BIP "$image.bil" "$work/reference.raw"
    else
        pixels_of "$work/plain.tif" "$work/reference.raw"
    fi
    reference="$work/reference.raw"
    plain="$work/plain.tif"
    echo "== Outputs of the $kind (8000 x 4000 x 3)"
    if [ "$kind" = scene ]; then
        compare "TIFF against cp" "$k --uncompressed $image.bil $work/k.tif" "cp" "cp $image.bil $work/c.copy" \
            "$work/k.tif" "$work/c.copy" "$reference"
        compare "PPM against cp" "$k $image.bil $work/k.ppm" "cp" "cp $image.bil $work/c.copy" \
            "$work/k.ppm" "$work/c.copy" "$reference"
        compare "TIFF against libvips" "$k --uncompressed $image.bil $work/k.tif" "vips copy" \
            "vips copy $plain $work/v.tif" "$work/k.tif" "$work/v.tif" "$reference"
        compare "PPM against libvips" "$k $image.bil $work/k.ppm" "vips copy" "vips copy $plain $work/v.ppm" \
            "$work/k.ppm" "$work/v.ppm" "$reference"
        compare "PNG against libvips" "$k $image.bil $work/k.png" "vips pngsave" \
            "vips copy $plain $work/v.png[filter=all]" "$work/k.png" "$work/v.png" "$reference"
    fi
    compare "Deflate TIFF against libvips" "$k $image.bil $work/k.tif" "vips tiffsave" \
        "vips copy $plain $work/v.tif[compression=deflate,predictor=horizontal]" "$work/k.tif" "$work/v.tif" \
        "$reference"
    if $have_gdal; then
        if [ "$kind" = scene ]; then
            compare "PNG against GDAL" "$k $image.bil $work/k.png" "gdal_translate -of PNG" \
                "$g -of PNG $plain $work/g.png" "$work/k.png" "$work/g.png" "$reference"
        fi
        compare "Deflate TIFF against GDAL on every core" "$k $image.bil $work/k.tif" \
            "gdal_translate NUM_THREADS=ALL_CPUS" \
            "$g -co COMPRESS=DEFLATE -co PREDICTOR=2 -co NUM_THREADS=ALL_CPUS $plain $work/g.tif" \
            "$work/k.tif" "$work/g.tif" "$reference"
        compare "Deflate TIFF, both on one thread" "$k --threads 1 $image.bil $work/k.tif" "gdal_translate" \
            "$g -co COMPRESS=DEFLATE -co PREDICTOR=2 $plain $work/g.tif" "$work/k.tif" "$work/g.tif" "$reference"
    fi
    for extension in png tif; do
        $k "$image.bil" "$work/all.$extension"
        $k --threads 1 "$image.bil" "$work/one.$extension"
        if cmp -s "$work/all.$extension" "$work/one.$extension"; then
            echo "  .$extension: the same bytes on $(nproc) threads and on one"
        else
            echo "  .$extension: OTHER BYTES on $(nproc) threads than on one"
            status=1
        fi
        rm -f "$work/all.$extension" "$work/one.$extension"
    done
    if [ "$kind" = scene ]; then
        for level in --fast --best; do
            for extension in png tif; do
                start=$(seconds_now)
                $k "$level" "$image.bil" "$work/k.$extension"
                end=$(seconds_now)
                echo "  kaspot $level .$extension: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')s, $(stat -c %s "$work/k.$extension") bytes"
                rm -f "$work/k.$extension"
            done
        done
    fi
    rm -f "$image".* "$plain" "$work"/reference.*
done

if ! $quick; then
    # Peak memory does not grow with the image: a 1 GiB scene (8192 x 43690 x 3) at the default thread count.
    echo "== Peak memory converting a 1 GiB scene (8192 x 43690 x 3) on $(nproc) threads"
    scene="$work/scene"
    "$build/kaspot_bench_image" "$scene" 8192 43690
    for output in "k.png" "k.tif" "k.tif --uncompressed" "k.ppm"; do
        # shellcheck disable=SC2086  # the output's name and its option, if any, as two words
        set -- $output
        # shellcheck disable=SC2086
        /usr/bin/time -v -o "$work/time-a.txt" $k ${2:-} "$scene.bil" "$work/$1"
        echo "  .${1#k.} ${2:-}: $(peak_and_cpu "$work/time-a.txt")"
        rm -f "$work/$1"
    done
    rm -f "$scene".*
fi
exit "$status"
