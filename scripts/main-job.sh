#!/usr/bin/env bash
# Installs what is missing, builds the module and kaspot, and converts both samples to PNG and TIFF in out/,
# printing what kaspot info says of each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test host

cmake --preset default -DKASPOTRD_BUILD_BENCHMARKS=OFF -DKASPOTRD_WARNINGS_AS_ERRORS=OFF
cmake --build --preset default -j "$(nproc)"

mkdir -p out
for sample in relief scene; do
    echo "== samples/$sample.bil"
    ./build/kaspot info "samples/$sample.bil"
    for format in png tif; do
        ./build/kaspot convert "samples/$sample.bil" "out/$sample.$format"
        echo "wrote out/$sample.$format"
    done
done

if [ -e build/gdal/gdal_GeoSPOT.so ]; then
    echo "== samples/scene.bil through GDAL (the GeoSPOT driver plug-in)"
    GDAL_DRIVER_PATH=build/gdal gdalinfo -if GeoSPOT -nomd samples/scene.bil | grep -E "^Driver|^Size|^Band"
fi
