#!/usr/bin/env bash
# Installs the Debian packages a task needs, skipping those already present.
# Usage: scripts/install-deps.sh GROUP...   (groups: build test host gdal archives bench fuzz lint windows package)
set -euo pipefail

packages_for() {
    case "$1" in
        build) echo "cmake ninja-build g++ make" ;;
        # bindfs: a FUSE file system without unnamed files (O_TMPFILE), for kaspot's named temporaries.
        test) echo "libgtest-dev libgmock-dev bindfs" ;;
        # libgeotiff and PROJ: the GeoKeys of kaspot's TIFF outputs (optional at build time).
        host) echo "libpng-dev libtiff-dev libdeflate-dev libgeotiff-dev libproj-dev pkg-config" ;;
        gdal) echo "libgdal-dev gdal-bin python3-gdal python3-numpy python3-rasterio python3-qgis time" ;;
        # The driver's tests over virtual paths: a web server, npm for the object store, a Dask cluster, rioxarray.
        # npm may come with a Node.js of its own (which conflicts with Debian's npm package).
        archives) echo "nginx-light python3-distributed python3-rioxarray $(command -v npm >/dev/null || echo npm)" ;;
        bench) echo "libbenchmark-dev time libvips-tools" ;;
        fuzz) echo "clang libclang-rt-dev" ;;
        # The lint preset compiles with clang, whose view clang-tidy takes.
        lint) echo "clang clang-tidy cppcheck clang-format" ;;
        package) echo "dpkg-dev fakeroot lintian file" ;;
        windows) echo "g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 libz-mingw-w64-dev dpkg-dev clang" ;;
        *) echo "unknown package group: $1" >&2; exit 2 ;;
    esac
}

wanted=()
for group in "$@"; do
    # The list is read in a subshell, whose exit would not end this script.
    group_packages=$(packages_for "$group") || exit 2
    for package in $group_packages; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            wanted+=("$package")
        fi
    done
done
[ ${#wanted[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "installing ${wanted[*]} needs root" >&2; exit 1; }
    as_root=(sudo)
fi
echo "installing: ${wanted[*]}"
# 32-bit packages (the :i386 ones) need the architecture added before the package lists are read.
if printf '%s\n' "${wanted[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${wanted[@]}"
