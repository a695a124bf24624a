#!/usr/bin/env bash
# Installs what is missing, builds the module and kaspot (and the GDAL driver plug-in where GDAL's development
# files are installed) into build-main/, and converts both samples to PNG and TIFF in out/, printing what
# kaspot info says of each. Builds nothing else: the tests have scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build host

cmake --preset main
cmake --build --preset main -j "$(nproc)"
if grep -q '^KASPOTRD_BUILD_GDAL:BOOL=ON$' build-main/CMakeCache.txt; then
    cmake --build --preset main -j "$(nproc)" --target gdal_GeoSPOT
fi

mkdir -p out
for sample in relief scene; do
    echo "== samples/$sample.bil"
    ./build-main/kaspot info "samples/$sample.bil"
    for format in png tif; do
        ./build-main/kaspot convert "samples/$sample.bil" "out/$sample.$format"
        echo "wrote out/$sample.$format"
    done
done

if [ -e build-main/gdal/gdal_GeoSPOT.so ] && command -v gdalinfo >/dev/null; then
    echo "== samples/scene.bil through GDAL (the GeoSPOT driver plug-in)"
    GDAL_DRIVER_PATH=build-main/gdal gdalinfo -if GeoSPOT -nomd samples/scene.bil | grep -E "^Driver|^Size|^Band"
fi
