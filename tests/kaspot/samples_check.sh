#!/usr/bin/env bash
# The committed samples are exactly what the generator makes: they can be rebuilt from the repository.
# Usage: samples_check.sh GENERATOR SAMPLES_DIR [EMULATOR...]   (an emulator, such as wine, runs a cross-built one)
set -euo pipefail
generator=$1
samples=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" "$generator" "$work"
for file in relief.bil relief.hdr relief.clr scene.bil scene.hdr; do
    cmp "$work/$file" "$samples/$file" || { echo "samples/$file differs from what the generator makes" >&2; exit 1; }
done
echo "the samples match the generator"
