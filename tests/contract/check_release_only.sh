#!/usr/bin/env bash
# Checks that nothing ends an analyzer, a reader or a stream by `delete` through its interface: with the compiler
# given, tests/contract/release_only.cpp compiles as it stands (kaRelease and KaReleaser), and fails with a
# `delete` through each interface, the compiler naming that interface's protected destructor.
# Usage: check_release_only.sh INCLUDE_DIR COMPILER [COMPILER_OPTION...]
set -euo pipefail
include=$1
shift
snippet="$(cd "$(dirname "$0")" && pwd)/release_only.cpp"

compile() { "$@" -std=c++17 -fsyntax-only -I "$include" "$snippet" 2>&1; }

if ! output=$(compile "$@" -Wall -Wextra -Werror); then
    printf 'release only: kaRelease and KaReleaser do not compile:\n%s\n' "$output"
    exit 1
fi
echo "release only: kaRelease and KaReleaser compile"
status=0
for interface in KaFileAnalyzer KaFileReader KaFileStream; do
    if output=$(compile "$@" -DDELETED_THROUGH="$interface"); then
        echo "release only: delete through $interface compiles"
        status=1
    elif refusal=$(grep -m 1 "error.*\(protected.*$interface\|$interface.*protected\)" <<<"$output"); then
        echo "release only: delete through $interface refused: ${refusal#*error: }"
    else
        printf 'release only: delete through %s fails for another reason:\n%s\n' "$interface" "$output"
        status=1
    fi
done
exit $status
