#!/usr/bin/env bash
# Cross-builds static libpng, libtiff and libdeflate for 32-bit Windows, which Debian packages only for the host,
# from Debian's own source packages, into build-windows/deps/prefix (zlib comes from libz-mingw-w64-dev).
# libtiff is built minimal: zlib's deflate and its internal codecs only. libdeflate is kaspot's own strip
# compressor, the same release as the native build's, so that both write the same bytes.
#
# The prefix is kept between runs: it is rebuilt only when this script or the toolchain file changes.
# Prints the prefix's path on standard output, and what it did on standard error.
# Usage: scripts/windows-deps.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps="$root/${1:-build-windows}/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-i686.cmake"
stamp="$prefix/.built-by"
wanted_stamp=$(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted_stamp" ]; then
    echo "windows-deps: libpng, libtiff and libdeflate are already built" >&2
    echo "$prefix"
    exit 0
fi
rm -rf "$deps"
mkdir -p "$deps/sources/lists/partial" "$prefix"

# Debian's source packages, through apt with a source list of their own, so the system's lists stay as they are.
cat >"$deps/sources/debian-sources.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_own_lists=(-o "Dir::Etc::SourceParts=$deps/sources" -o Dir::Etc::SourceList=/dev/null
    -o "Dir::State::Lists=$deps/sources/lists")
apt-get "${apt_own_lists[@]}" -qq update
(cd "$deps/sources" && apt-get "${apt_own_lists[@]}" -qq source --download-only libpng1.6 tiff libdeflate)
# Debian's patches applied, as its own builds have them; apt has checked the files against the signed lists.
dpkg-source --no-check -x "$(ls "$deps"/sources/libpng1.6_*.dsc)" "$deps/libpng" >/dev/null
dpkg-source --no-check -x "$(ls "$deps"/sources/tiff_*.dsc)" "$deps/tiff" >/dev/null
dpkg-source --no-check -x "$(ls "$deps"/sources/libdeflate_*.dsc)" "$deps/libdeflate" >/dev/null

jobs=$(nproc)
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_PREFIX_PATH="$prefix" -DZLIB_LIBRARY=/usr/i686-w64-mingw32/lib/libz.a
    -DZLIB_INCLUDE_DIR=/usr/i686-w64-mingw32/include)

cmake -S "$deps/libpng" -B "$deps/libpng-build" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
cmake --build "$deps/libpng-build" -j "$jobs" >/dev/null
cmake --install "$deps/libpng-build" >/dev/null

tiff_codecs_off=(-Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF
    -Dpixarlog=OFF)
cmake -S "$deps/tiff" -B "$deps/tiff-build" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -Dzlib=ON "${tiff_codecs_off[@]}" \
    -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF >/dev/null
cmake --build "$deps/tiff-build" -j "$jobs" >/dev/null
cmake --install "$deps/tiff-build" >/dev/null

# libdeflate's own Makefile names a MinGW static library libdeflatestatic.lib; installed under the usual name.
make -C "$deps/libdeflate" -j "$jobs" CC=i686-w64-mingw32-gcc AR=i686-w64-mingw32-ar libdeflatestatic.lib >/dev/null
install -m644 "$deps/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
install -m644 "$deps/libdeflate/libdeflate.h" "$prefix/include/libdeflate.h"

# The sources and build trees are not needed once installed.
rm -rf "$deps/sources" "$deps/libpng" "$deps/tiff" "$deps/libdeflate" "$deps/libpng-build" "$deps/tiff-build"
echo "$wanted_stamp" >"$stamp"
echo "windows-deps: built $(ls "$prefix/lib" | tr '\n' ' ')" >&2
echo "$prefix"
