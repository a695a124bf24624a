#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds a tiny host against the installed package with
# find_package(kaspotrd80) and its rules library, runs it on an image, and runs the installed kaspot, which must find the
# installed module by itself.
# Usage: install_check.sh BUILD_DIR CONSUMER_SOURCE_DIR IMAGE [CXX_FLAGS]
set -euo pipefail
build=$1
consumer=$2
image=$3
flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for installed in bin/kaspot include/kaspotrd80/interfaces.h include/kaspotrd_rules/side_files.h; do
    [ -e "$work/prefix/$installed" ] || { echo "not installed: $installed" >&2; exit 1; }
done

cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/tiny_host" "$image"

KASPOT_MODULE= "$work/prefix/bin/kaspot" info "$image" | grep -q "^recognised: *yes$" ||
    { echo "the installed kaspot did not read $image with the installed module" >&2; exit 1; }
echo "installed package: consumer built and ran; installed kaspot found its module"
