#!/usr/bin/env bash
# Times `kaspot info` of a whole folder and `gdalinfo` of images in it, for a folder of 1,000 images and one of
# 20,000 (one-band images with a header and no colour table, so that every open looks for a ".clr" and a ".pal"
# whose names might differ in letter case), and prints the time per image of the large folder over the small
# one's: within 1.5 the cost per image does not grow with the folder. The folders are left unchanged for a few
# seconds before they are timed, as a folder of images from an archive or a survey is; a folder that changed
# within the last two seconds is listed afresh for each lookup.
# Usage: bench/folder_size_bench.sh [BUILD] [--quick]   (BUILD: the build folder, build-bench by default;
# --quick: one run each, 100 images through gdalinfo)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
quick=false
[ "${2:-}" = "--quick" ] && quick=true
kaspot="$build/kaspot"
if [ ! -x "$kaspot" ]; then
    echo "== folder size: skipped (needs $kaspot)"
    exit 0
fi

parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/folder-size-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

runs=3
sampled=300
$quick && runs=1 && sampled=100

# FOLDER COUNT: COUNT images of 4 by 2 pixels.
make_folder() {
    mkdir -p "$1"
    python3 - "$1" "$2" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    base = os.path.join(folder, "tile%06d" % i)
    with open(base + ".hdr", "w") as header:
        header.write("NCOLS 4\nNROWS 2\nNBITS 8\n")
    with open(base + ".bil", "wb") as image:
        image.write(bytes(8))
PY
}

small=1000
large=20000
make_folder "$work/small" "$small"
make_folder "$work/large" "$large"
sleep 3  # unchanged for longer than the module waits before it keeps a listing

seconds_now() { date +%s.%N; }

# The best of $runs wall-clock times of the command, in seconds.
best_time() {
    local best="" start elapsed
    for _ in $(seq "$runs"); do
        start=$(seconds_now)
        "$@" >/dev/null
        elapsed=$(echo "$(seconds_now) - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$elapsed < $best" | bc -l)" = 1 ]; then
            best=$elapsed
        fi
    done
    echo "$best"
}

# gdalinfo of the first COUNT images of FOLDER, one process each, as a script over a folder runs it.
gdalinfo_each() {
    local folder=$1 count=$2 i
    for i in $(seq 0 $((count - 1))); do
        gdalinfo "$(printf '%s/tile%06d.bil' "$folder" "$i")" >/dev/null
    done
}

status=0
# NAME SMALL_SECONDS SMALL_IMAGES LARGE_SECONDS LARGE_IMAGES: the ratio of the times per image, against 1.5.
report() {
    local ratio
    ratio=$(echo "($4 / $5) / ($2 / $3)" | bc -l)
    printf '%-32s per image, %6d images: %.3f ms; %6d images: %.3f ms; ratio %.2f (goal <= 1.5)\n' "$1" "$3" \
        "$(echo "$2 / $3 * 1000" | bc -l)" "$5" "$(echo "$4 / $5 * 1000" | bc -l)" "$ratio"
    [ "$(echo "$ratio <= 1.5" | bc -l)" = 1 ] || status=1
}

echo "== Time per image against the folder's size"
report "kaspot info FOLDER" "$(best_time "$kaspot" info "$work/small")" "$small" \
    "$(best_time "$kaspot" info "$work/large")" "$large"

plugin_dir="$build/gdal"
if [ -f "$plugin_dir/gdal_GeoSPOT.so" ] && command -v gdalinfo >/dev/null; then
    export GDAL_DRIVER_PATH="$plugin_dir" KASPOT_MODULE=
    report "gdalinfo IMAGE, one by one" "$(best_time gdalinfo_each "$work/small" "$sampled")" "$sampled" \
        "$(best_time gdalinfo_each "$work/large" "$sampled")" "$sampled"
else
    echo "gdalinfo: skipped (needs $plugin_dir/gdal_GeoSPOT.so and gdal-bin)"
fi
exit $status
