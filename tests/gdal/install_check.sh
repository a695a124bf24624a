#!/usr/bin/env bash
# Installs the build into a fresh prefix and has GDAL read an image with the installed plug-in, which must find
# the installed module by itself.
# Usage: install_check.sh BUILD_DIR LIBDIR IMAGE
set -euo pipefail
build=$1
libdir=$2
image=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
plugins="$work/prefix/$libdir/gdalplugins"
for installed in "$plugins/gdal_GeoSPOT.so" "$work/prefix/$libdir/kaspotrd80/kaspotrd80.so"; do
    [ -e "$installed" ] || { echo "not installed: ${installed#"$work/prefix/"}" >&2; exit 1; }
done
info=$(KASPOT_MODULE= GDAL_DRIVER_PATH="$plugins" gdalinfo -if GeoSPOT "$image")
grep -q "^Driver: GeoSPOT/" <<<"$info" || { echo "GDAL did not read $image with the installed plug-in" >&2; exit 1; }
echo "installed plug-in: in $libdir/gdalplugins, found its module, read $(basename "$image")"
