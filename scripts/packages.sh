#!/usr/bin/env bash
# Builds the Debian packages with cpack (kaspotrd80, kaspot, kaspotrd80-dev, gdal-plugin-geospot) in
# build-packages/, checks them
# with lintian (no errors), checks that apt could install them here, unpacks them into a temporary root (the
# system is left as it was), and runs the unpacked kaspot on both samples with the unpacked module; builds the
# tiny host against the unpacked CMake package; has GDAL read a sample through the unpacked plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build host gdal package

build=build-packages
jobs=$(nproc)
cmake --preset packages >/dev/null

fail() {
    echo "packages: $*" >&2
    exit 1
}

cmake --build --preset packages -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log"; fail "the build failed"; }
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack failed"; }

version=$(sed -n 's/^project(kaspotrd80 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mapfile -t debs < <(ls "$build"/*.deb)
for package in kaspotrd80 kaspot kaspotrd80-dev gdal-plugin-geospot; do
    deb="$build/${package}_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || fail "no $deb among: ${debs[*]}"
    echo "packages: $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
done
dpkg-deb -f "$build/kaspot_${version}_$(dpkg --print-architecture).deb" Depends | grep -q 'libpng16-16' ||
    fail "kaspot's dependencies were not computed from its libraries"

# lintian's errors fail the check; its warnings are printed.
lintian_log="$build/lintian.log"
lintian --fail-on error "${debs[@]}" >"$lintian_log" 2>&1 || { cat "$lintian_log"; fail "lintian found errors (above)"; }
grep -v 'running with root privileges' "$lintian_log" || true
echo "packages: lintian: no errors, $(grep -c '^W: ' "$lintian_log" || true) warnings"

# apt resolves every dependency from the system's archive, and installs nothing.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get install --simulate -qq "${debs[@]/#/./}" >/dev/null ||
    fail "apt cannot install the packages here"
echo "packages: apt could install all of them"

root=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
for deb in "${debs[@]}"; do
    dpkg -x "$deb" "$root"
done
kaspot="$root/usr/bin/kaspot"
for sample in relief scene; do
    KASPOT_MODULE= "$kaspot" info --json "samples/$sample.bil" >"$work/$sample.json"
    grep -q '"recognised":true' "$work/$sample.json" || fail "the unpacked kaspot did not read samples/$sample.bil"
    grep -q "\"path\":\"$root/usr/bin/\.\./lib/[^\"]*/kaspotrd80.so\"" "$work/$sample.json" ||
        fail "the unpacked kaspot did not use the unpacked module: $(cat "$work/$sample.json")"
done
mkdir "$work/out"
KASPOT_MODULE= "$kaspot" convert --to png samples/relief.bil samples/scene.bil "$work/out"
KASPOT_MODULE= "$kaspot" convert --to ppm samples/scene.bil - >"$work/scene.ppm"
"$build/kaspot" convert samples/scene.bil "$work/scene.native.ppm"
cmp "$work/scene.ppm" "$work/scene.native.ppm" || fail "the unpacked kaspot wrote another scene.ppm"
[ -s "$work/out/relief.png" ] && [ -s "$work/out/scene.png" ] || fail "the unpacked kaspot wrote no PNG"
echo "packages: the unpacked kaspot read both samples with the unpacked module and converted them"
for text in usr/share/man/man1/kaspot.1.gz usr/share/bash-completion/completions/kaspot; do
    [ -s "$root/$text" ] || fail "the kaspot package holds no /$text"
done
grep -q '^complete -F _kaspot kaspot$' "$root/usr/share/bash-completion/completions/kaspot" ||
    fail "the packaged completion does not complete kaspot"
zcat "$root/usr/share/man/man1/kaspot.1.gz" | grep -q '^\.SH OPTIONS$' || fail "the packaged manual page has no OPTIONS"
echo "packages: the kaspot package holds its manual page and its bash completion"

cmake -S tests/kaspot/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/tiny_host" samples/scene.bil
echo "packages: a host built against the unpacked kaspotrd80-dev loaded the unpacked module"
plugin=$(find "$root" -name gdal_GeoSPOT.so)
[ -n "$plugin" ] || fail "gdal-plugin-geospot holds no gdal_GeoSPOT.so"
KASPOT_MODULE= GDAL_DRIVER_PATH=$(dirname "$plugin") gdalinfo -if GeoSPOT samples/scene.bil >"$work/scene.gdalinfo" ||
    fail "GDAL did not read samples/scene.bil through the unpacked plug-in"
grep -q '^Driver: GeoSPOT/' "$work/scene.gdalinfo" || fail "another driver read samples/scene.bil"
echo "packages: GDAL read samples/scene.bil through the unpacked plug-in and module"
ls "$build"/*.deb
