#!/usr/bin/env bash
# Checks that includes run one way: platform -> the contract -> header -> reader -> front in the module; the host
# library sees only the contract, the module's side-file path rule, its header scanners (for the header keys
# every host checks, read in one place) and its row plan (for the rows the module delivers); kaspot sees the host
# library, the contract and its own rooms, each only those below it (system, report, encode, batch, convert,
# cli); the GDAL driver the host library, the contract, the header scanners (and their letter-case comparison)
# and its own headers.
# Prints every include that runs the wrong way.
# Usage: check_layering.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# What each folder may include of the project's own headers, as a pattern over the quoted include path.
allowed_for() {
    case "$1" in
        include/kaspotrd80) echo '^$' ;;
        kaspotrd/platform) echo '^platform/' ;;
        kaspotrd/header) echo '^(platform|header)/' ;;
        kaspotrd/reader) echo '^(platform|header|reader)/' ;;
        kaspotrd/front) echo '^(platform|header|reader|front)/' ;;
        host) echo '^(platform/(path_parts|side_file)\.h|header/(keyword_scan|header_layout|raster_description|row_layout)\.h|host/[a-z_]+\.h)$' ;;
        # kaspot's rooms, each above the ones before it: system, report, encode, batch, convert, cli.
        kaspot/system) echo '^(host/[a-z_]+|system/[a-z_]+)\.h$' ;;
        kaspot/report) echo '^(host|system|report)/[a-z_]+\.h$' ;;
        kaspot/encode) echo '^(host|system|report|encode)/[a-z_]+\.h$' ;;
        kaspot/batch) echo '^(host|system|report|encode|batch)/[a-z_]+\.h$' ;;
        kaspot/convert) echo '^(host|system|report|encode|batch|convert)/[a-z_]+\.h$' ;;
        kaspot/cli) echo '^(host|system|report|encode|batch|convert|cli)/[a-z_]+\.h$' ;;
        gdal) echo '^(host/[a-z_]+\.h|header/(keyword_scan|header_layout|raster_description|row_layout)\.h|platform/string_compare\.h|[a-z_]+\.h)$' ;;
    esac
}

wrong=0
for folder in include/kaspotrd80 kaspotrd/platform kaspotrd/header kaspotrd/reader kaspotrd/front host kaspot/* gdal; do
    allowed=$(allowed_for "$folder")
    while IFS=: read -r file line text; do
        included=$(sed -n 's/^#include "\(.*\)".*/\1/p' <<<"$text")
        if [ -n "$included" ] && ! grep -qE "$allowed" <<<"$included"; then
            echo "$file:$line includes \"$included\", which $folder must not" >&2
            wrong=1
        fi
    done < <(grep -n '^#include' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
# The platform sits beneath the contract.
if grep -n '^#include <kaspotrd80/' kaspotrd/platform/* >&2; then
    wrong=1
fi
[ "$wrong" -eq 0 ] && echo "includes run one way"
exit "$wrong"
