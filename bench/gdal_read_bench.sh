#!/usr/bin/env bash
# Times reading GeoSPOT images through the GDAL driver against GDAL's own EHdr driver, on the same files and in
# the same run: gdal_translate to uncompressed GTiff and Python ReadAsArray of the whole image, for a three-band
# image of 200 MB and a one-band image of 1 GiB, both laid out so that the two drivers read the same pixels; and
# gdal_translate of the three-band image to a cloud-optimised GeoTIFF on every processor.
# The two drivers run in turn (A B A B ...); the best time of each counts and the ratio is the driver's over EHdr's.
# Usage: bench/gdal_read_bench.sh [BUILD] [--quick]   (BUILD: the build folder, build-bench by default; --quick:
# one run each, the three-band image only). BENCH_CPU=N pins the timed commands but the
# COG pair to processor N.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
quick=false
[ "${2:-}" = "--quick" ] && quick=true
plugin_dir="$build/gdal"
python=/usr/bin/python3
if [ ! -f "$plugin_dir/gdal_GeoSPOT.so" ] || ! command -v gdal_translate >/dev/null ||
    ! "$python" -c "import numpy; from osgeo import gdal" 2>/dev/null; then
    echo "== GDAL driver against EHdr: skipped (needs $plugin_dir/gdal_GeoSPOT.so, gdal-bin, python3-gdal, python3-numpy)"
    exit 0
fi
export GDAL_DRIVER_PATH="$plugin_dir" KASPOT_MODULE=
pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")

# Images and outputs in memory when a tmpfs is at hand, so that neither driver waits for a device.
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/gdal-read-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

repetitions=5
$quick && repetitions=1

# NAME COLUMNS ROWS BANDS: random 8-bit samples, stored by line without padding, bands in their own order (the
# default BAND_RGB 123), which EHdr reads as the driver does.
make_image() {
    "$python" - "$work/$1" "$2" "$3" "$4" <<'PY'
import sys
import numpy
base, columns, rows, bands = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
size = columns * rows * bands
words = numpy.random.default_rng(80).integers(0, 2**63, size=(size + 7) // 8, dtype=numpy.uint64)
words.view(numpy.uint8)[:size].tofile(base + ".bil")
with open(base + ".hdr", "w") as header:
    header.write(f"NCOLS {columns}\nNROWS {rows}\nNBANDS {bands}\nNBITS 8\nLAYOUT BIL\n")
PY
}

seconds_now() { date +%s.%N; }

# IMAGE LABEL OPTION...: gdal_translate with the options, into the work folder, with each driver in turn.
translate_pair() {
    local image=$1 label=$2 driver start end best_GeoSPOT="" best_EHdr="" elapsed
    shift 2
    for _ in $(seq "$repetitions"); do
        for driver in GeoSPOT EHdr; do
            start=$(seconds_now)
            "${pin[@]}" gdal_translate -q -if "$driver" "$@" "$image" "$work/out.tif"
            end=$(seconds_now)
            rm -f "$work/out.tif"
            elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
            local best_name="best_$driver"
            if [ -z "${!best_name}" ] || awk -v e="$elapsed" -v b="${!best_name}" 'BEGIN { exit !(e < b) }'; then
                printf -v "$best_name" '%s' "$elapsed"
            fi
        done
    done
    awk -v image="$(basename "$image")" -v label="$label" -v ours="$best_GeoSPOT" -v theirs="$best_EHdr" 'BEGIN {
        printf "gdal_translate to %s, %s: GeoSPOT %.3f s, EHdr %.3f s, ratio %.2f\n", label, image, ours, theirs,
            ours / theirs }'
}

echo "== GDAL driver against EHdr (best of $repetitions runs each, in turn; load: $(uptime | sed 's/.*load average: //'))"
make_image rgb-200MB 10000 6667 3
images=("$work/rgb-200MB.bil")
if ! $quick; then
    make_image grey-1GiB 32768 32768 1
    images+=("$work/grey-1GiB.bil")
fi
for image in "${images[@]}"; do
    cat "$image" >/dev/null
    translate_pair "$image" "uncompressed GTiff" -of GTiff
    "${pin[@]}" "$python" bench/gdal_read_bench.py "$repetitions" "$image"
done
# GDAL's cloud-optimised GeoTIFF on every processor (never pinned): compression and overviews around the reads.
pin=()
translate_pair "$work/rgb-200MB.bil" "COG, all CPUs" -of COG -co NUM_THREADS=ALL_CPUS
echo "   load at the end: $(uptime | sed 's/.*load average: //')"
