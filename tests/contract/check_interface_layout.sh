#!/usr/bin/env bash
# Has the Windows compilers lay out the three interfaces and checks every table, position by position, against
# tests/contract/interface_layout.txt: clang for Microsoft's ABI (i686-pc-windows-msvc) and for MinGW's
# (i686-w64-mingw32), which any machine with clang can run, and, when given, MinGW's g++, which builds the module.
# Usage: check_interface_layout.sh INCLUDE_DIR CLANGXX [MINGW_GXX]
set -euo pipefail
include=$(cd "$1" && pwd) clangxx=$2 mingw_gxx=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
probe="$here/interface_layout_probe.cpp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One "Interface position operation" line per entry of clang's table dump, position 1 named "destructor".
# Freestanding, so that clang needs no Windows or MinGW C headers: the contract includes <stdint.h> alone.
clang_layout() {
    "$clangxx" --target="$1" -std=c++17 -nostdinc++ -ffreestanding -fno-rtti -c -o /dev/null -I "$include" \
        -Xclang -fdump-vtable-layouts "$probe" | awk '
        /^(VFTable for .KaFile[A-Za-z]+. in .|Vtable for .)KaFile[A-Za-z]+Probe./ {
            n = split($0, quoted, "\047"); table = quoted[n - 1]; sub(/Probe$/, "", table); position = 0; next
        }
        /^$/ { table = "" }
        table != "" && /^ *[0-9]+ \| / {
            if ($0 ~ /offset_to_top|RTTI$/) next
            position++
            if ($0 ~ /~|::destroy\(/) name = "destructor"
            else { match($0, /::[A-Za-z0-9_]+\(/); name = substr($0, RSTART + 2, RLENGTH - 3) }
            print table, position, name
        }' | sort -k1,1 -k2,2n
}

# The same from g++'s class dump; the first two entries of each table are the offset and the type record.
gcc_layout() {
    (cd "$work" && "$mingw_gxx" -std=c++17 -fno-rtti -c -o /dev/null -I "$include" -fdump-lang-class=layout.class \
        "$probe")
    awk '
        /^Vtable for KaFile[A-Za-z]+Probe$/ { table = $3; sub(/Probe$/, "", table); getline; entry = 0; next }
        /^$/ { table = "" }
        table != "" {
            entry++
            if (entry <= 2) next
            name = $NF; sub(/.*::/, "", name)
            if (name == "destroy") name = "destructor"
            print table, entry - 2, name
        }' "$work/layout.class" | sort -k1,1 -k2,2n
}

status=0
compare() {
    local what=$1 layout=$2
    if diff -u "$here/interface_layout.txt" <(printf '%s\n' "$layout") >"$work/diff"; then
        echo "interface layout: $what: $(wc -l <<<"$layout") positions as the contract has them"
    else
        echo "interface layout: $what differs from the contract:"
        cat "$work/diff"
        status=1
    fi
}
compare "clang, Microsoft's ABI" "$(clang_layout i686-pc-windows-msvc)"
compare "clang, MinGW's ABI" "$(clang_layout i686-w64-mingw32)"
if [ -n "$mingw_gxx" ]; then
    compare "MinGW's g++" "$(gcc_layout)"
fi
exit $status
