#!/usr/bin/env bash
# Checks that includes run one way. The rules library of the file family (rules/) sits beneath everything and
# includes only itself; in the module, platform -> the contract -> header -> reader -> front, each above the
# rules; the host library sees only the contract and the rules; kaspot sees the host library, the contract, the
# rules and its own rooms, each only those below it (system, report, encode, batch, convert, cli); the GDAL
# driver the host library, the contract, the rules and its own headers, its virtual file access (vsi/) beneath
# the rest.
# Prints every include that runs the wrong way.
# Usage: check_layering.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# What each folder may include of the project's own headers, as a pattern over the quoted include path.
allowed_for() {
    case "$1" in
        rules) echo '^(kaspotrd_rules/[a-z_]+|[a-z_]+)\.h$' ;;
        rules/kaspotrd_rules) echo '^kaspotrd_rules/[a-z_]+\.h$' ;;
        include/kaspotrd80) echo '^$' ;;
        kaspotrd/platform) echo '^(platform/|kaspotrd_rules/[a-z_]+\.h$)' ;;
        kaspotrd/header) echo '^((platform|header)/|kaspotrd_rules/[a-z_]+\.h$)' ;;
        kaspotrd/reader) echo '^((platform|header|reader)/|kaspotrd_rules/[a-z_]+\.h$)' ;;
        kaspotrd/front) echo '^((platform|header|reader|front)/|kaspotrd_rules/[a-z_]+\.h$)' ;;
        host) echo '^(host|kaspotrd_rules)/[a-z_]+\.h$' ;;
        # kaspot's rooms, each above the ones before it: system, report, encode, batch, convert, cli.
        kaspot/system) echo '^(host|kaspotrd_rules|system)/[a-z_]+\.h$' ;;
        kaspot/report) echo '^(host|kaspotrd_rules|system|report)/[a-z_]+\.h$' ;;
        kaspot/encode) echo '^(host|kaspotrd_rules|system|report|encode)/[a-z_]+\.h$' ;;
        kaspot/batch) echo '^(host|kaspotrd_rules|system|report|encode|batch)/[a-z_]+\.h$' ;;
        kaspot/convert) echo '^(host|kaspotrd_rules|system|report|encode|batch|convert)/[a-z_]+\.h$' ;;
        kaspot/cli) echo '^(host|kaspotrd_rules|system|report|encode|batch|convert|cli)/[a-z_]+\.h$' ;;
        # The driver's virtual file access (vsi/) beneath the rest of the driver.
        gdal/vsi) echo '^(host|kaspotrd_rules|vsi)/[a-z_]+\.h$' ;;
        gdal) echo '^((host|kaspotrd_rules|vsi)/[a-z_]+\.h|[a-z_]+\.h)$' ;;
    esac
}

wrong=0
for folder in rules rules/kaspotrd_rules include/kaspotrd80 kaspotrd/platform kaspotrd/header kaspotrd/reader kaspotrd/front host kaspot/* gdal/vsi gdal; do
    allowed=$(allowed_for "$folder")
    while IFS=: read -r file line text; do
        included=$(sed -n 's/^#include "\(.*\)".*/\1/p' <<<"$text")
        if [ -n "$included" ] && ! grep -qE "$allowed" <<<"$included"; then
            echo "$file:$line includes \"$included\", which $folder must not" >&2
            wrong=1
        fi
    done < <(grep -n '^#include' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
# The platform sits beneath the contract, and the rules beneath everything.
if grep -n '^#include <kaspotrd80/' kaspotrd/platform/* rules/*.* rules/kaspotrd_rules/* >&2; then
    wrong=1
fi
[ "$wrong" -eq 0 ] && echo "includes run one way"
exit "$wrong"
