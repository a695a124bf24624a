#!/usr/bin/env bash
# Cross-builds kaspotrd80.dll, kaspot.exe and the tests for 32-bit Windows into build-windows/ (libpng and
# libtiff cross-built first by windows-deps.sh), checks the export and import tables, runs every test under
# 32-bit Wine in a throwaway prefix (among them a host built with Microsoft's C++ ABI by clang), checks the
# calling conventions at the DLL's Microsoft-layout entries, and has kaspot.exe convert the samples as the native
# kaspot does.
#
# An i686 program under a Wine without its 32-bit half runs nothing and still exits 0, so success here is
# read from the tests' own closing lines, not from exit codes alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test host windows

build=build-windows
jobs=$(nproc)
deps_prefix=$(bash scripts/windows-deps.sh "$build")
cmake --preset windows -DKASPOTRD_WINDOWS_DEPS_PREFIX="$deps_prefix"
cmake --build --preset windows -j "$jobs"

fail() {
    echo "windows: $*" >&2
    exit 1
}

# The system's own DLLs only: the compiler's runtime, zlib, libpng and libtiff are linked in.
system_imports_only() {
    local image=$1 imports name
    grep -q "^architecture: i386" <<<"$(i686-w64-mingw32-objdump -f "$image")" || fail "$image is not a 32-bit x86 image"
    imports=$(i686-w64-mingw32-objdump -p "$image" | sed -n 's/^\s*DLL Name: //p')
    while read -r name; do
        case "${name,,}" in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
            *) fail "$image imports $name" ;;
        esac
    done <<<"$imports"
    echo "windows: $image imports only $(tr '\n' ' ' <<<"$imports")"
}

# The export table holds the two entry points by their plain names and nothing else.
dll="$build/kaspotrd80.dll"
tables=$(i686-w64-mingw32-objdump -p "$dll")
# Each entry's name is its line's last word (binutils 2.44 puts the ordinal and the hint before it).
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tables" | sed -n 's/^\s*\[ *[0-9]*\] //p' |
    awk '{ print $NF }')
[ "$exports" = $'moduleIdentify\nnewKaFileAnalyzer' ] || fail "unexpected exports: $exports"
echo "windows: $dll exports $(tr '\n' ' ' <<<"$exports")"
system_imports_only "$dll"
system_imports_only "$build/kaspot.exe"
system_imports_only "$build/tests/windows/microsoft_abi_host.exe"

# Machine code at the positions whose convention a host built with Microsoft's compiler sees differently from
# MinGW's natural one: each destructor entry pops its flag, and reserved16 pops its hidden result pointer (ret 4).
disassembly=$(i686-w64-mingw32-objdump -d -C --no-show-raw-insn "$dll")
for entry in 'kaspotrd::GeoSpotAnalyzer::destroy(unsigned int)' 'kaspotrd::GeoSpotReader::destroy(unsigned int)' \
    'KaFileReader::reserved16(KaWordPair*)'; do
    returns=$(awk -v start="<$entry>:" 'index($0, start) { inside = 1; next } /^$/ { inside = 0 }
        inside && $2 ~ /^ret/ { print $2, $3 }' <<<"$disassembly" | sort -u)
    [ "$returns" = 'ret $0x4' ] || fail "$entry returns with '${returns:-nothing found}', not 'ret \$0x4'"
    echo "windows: $entry pops its one stack argument"
done
# The version record as the host's tools read it; the Windows tests read it back with the version API.
i686-w64-mingw32-windres -i "$dll" -J coff -O rc | grep -E 'VERSION |VALUE "' | sed 's/^ */windows: record: /'

# A fresh prefix for this run, without a display: console programs need none.
prefix_root=$(mktemp -d)
export WINEPREFIX="$prefix_root/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Wine stores Windows file names in the host's file names through the locale's character set; without one
# (an empty environment) it cannot store a name outside ASCII. Windows programs still see code page 1252.
export LC_ALL=C.UTF-8
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix_root"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix"

# The differential scan tests use the C library's own sscanf as their reference. MinGW's reads "0x" followed
# directly by an exponent ("0xp3") as 0, where glibc's and the scanners read nothing, so they run natively only.
native_reference_only='^(ScanDouble\.AgreesWithTheLibraryScanOnTrickyTexts|ScanNumbers\.AgreeWithTheLibraryScanOnRandomTexts)$'

junit="$build/wine-tests.xml"
# A passed test's output is kept whole (ctest keeps 1 KiB by default), so that its closing line is counted below.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 -E "$native_reference_only" \
    --test-output-size-passed 1048576 --output-junit "$(pwd)/$junit" | tee "$build/wine-tests.log"

# Every GoogleTest case must have closed with its own passed (or skipped) line, and there must be some.
closing=$(grep -c '^100% tests passed, 0 tests failed out of [1-9]' "$build/wine-tests.log" || true)
[ "$closing" -eq 1 ] || fail "ctest did not close with all tests passed"
cases=$(grep -c 'Note: Google Test filter = ' "$junit" || true)
passed=$(grep -c '^\[  PASSED  \] 1 test\.$' "$junit" || true)
skipped=$(grep -c '^\[  SKIPPED \] 1 test, listed below:$' "$junit" || true)
[ "$cases" -gt 0 ] || fail "no GoogleTest case ran under Wine"
[ $((passed + skipped)) -eq "$cases" ] || fail "$cases GoogleTest cases started, $passed passed, $skipped skipped"
grep -q '^module kind 1: KA Image File Reader$' "$junit" || fail "the module did not load under Wine"
grep -q '^microsoft-abi host: all checks passed$' "$junit" || fail "the Microsoft-ABI host did not reach its closing line"
grep -q "^interface layout: MinGW's g++: [0-9]* positions as the contract has them$" "$junit" ||
    fail "the interface layout was not checked"
# A program whose case list came back empty under Wine would add no case at all: each must have some.
commands=$(ctest --test-dir "$build" -N -V | grep 'Test command:')
for listing in $(find "$build" -name '*\[1\]_include.cmake' | sort); do
    program=$(basename "$listing" '[1]_include.cmake')
    count=$(grep -cF "/$program.exe\"" <<<"$commands" || true)
    [ "$count" -gt 0 ] || fail "$program listed no test case under Wine"
    echo "windows: $program lists $count cases"
done
echo "windows: $cases GoogleTest cases ran under Wine: $passed passed, $skipped skipped"

# kaspot.exe as a user runs it, with Windows paths: it reads both samples and converts each to every format,
# and what it writes is byte for byte what the native kaspot writes (both link the same libpng, libtiff and
# zlib releases; the .ppm compares the pixels whatever the encoders do). relief is georeferenced, and kaspot.exe is
# built without libgeotiff and PROJ: both convert with --no-georeference, which leaves the pixels' files as before.
native=build
[ -x "$native/kaspot" ] || cmake --preset default >/dev/null
cmake --build "$native" -j "$jobs" --target kaspot kaspotrd80 >/dev/null
smoke="$build/smoke"
rm -rf "$smoke"
mkdir -p "$smoke"
for sample in relief scene; do
    wine "$build/kaspot.exe" info "samples\\$sample.bil" >"$smoke/$sample.info" || fail "kaspot.exe info $sample failed"
    grep -q '^recognised: *yes' "$smoke/$sample.info" || fail "kaspot.exe did not recognise samples\\$sample.bil"
    for format in png tif ppm; do
        wine "$build/kaspot.exe" convert --no-georeference "samples\\$sample.bil" "$build\\smoke\\$sample.$format" ||
            fail "kaspot.exe convert $sample.bil to .$format failed"
        "$native/kaspot" convert --no-georeference "samples/$sample.bil" "$smoke/$sample.native.$format"
        cmp "$smoke/$sample.$format" "$smoke/$sample.native.$format" ||
            fail "kaspot.exe and the native kaspot wrote different $sample.$format"
    done
    echo "windows: kaspot.exe read samples\\$sample.bil and wrote .png, .tif and .ppm as the native kaspot does"
done

# The scene eight times over, one above the other: several PNG pieces and TIFF strips, compressed on four
# threads by kaspot.exe and on one by the native kaspot, must still be the same bytes.
sed 's/^NROWS .*/NROWS          1536/' samples/scene.hdr >"$smoke/tall.hdr"
for _ in 1 2 3 4 5 6 7 8; do cat samples/scene.bil; done >"$smoke/tall.bil"
for format in png tif; do
    wine "$build/kaspot.exe" convert --threads 4 "$build\\smoke\\tall.bil" "$build\\smoke\\tall.$format" ||
        fail "kaspot.exe convert tall.bil to .$format failed"
    "$native/kaspot" convert --threads 1 "$smoke/tall.bil" "$smoke/tall.native.$format"
    cmp "$smoke/tall.$format" "$smoke/tall.native.$format" ||
        fail "kaspot.exe on four threads and the native kaspot on one wrote different tall.$format"
done
echo "windows: kaspot.exe on four threads wrote the tall scene's .png and .tif as the native kaspot does on one"
