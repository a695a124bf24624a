#!/usr/bin/env bash
# Checks that the module's dynamic symbol table defines exactly its two entry points.
set -euo pipefail
module="$1"
exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "moduleIdentify newKaFileAnalyzer " ]; then
    echo "unexpected exports: $exports" >&2
    exit 1
fi
echo "exports: $exports"
