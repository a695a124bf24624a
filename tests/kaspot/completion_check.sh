#!/usr/bin/env bash
# kaspot's bash completion, sourced as bash-completion sources it, its function called as bash calls it: the
# commands and each command's options are the ones kaspot's --help lists, --to's formats, paths for --module,
# .bil images (in any letter case) and folders for the operands.
# Usage: completion_check.sh KASPOT COMPLETION
set -euo pipefail
export LC_ALL=C  # the order sort gives
kaspot=$1
source "$2"
failed=0

# The words completed for a command line whose last word is being typed: completes WORD...
completes() {
    COMP_WORDS=(kaspot "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _kaspot
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local want=$1
    shift
    local got
    got=$(completes "$@")
    if [ "$got" != "$want" ]; then
        echo "kaspot $*<TAB>: completed '$got', not '$want'" >&2
        failed=1
    fi
}

# The option names a help lists ("  -h, --help", "      --level N"), sorted.
help_options() {
    "$kaspot" "$@" --help | sed -nE 's/^  (-[A-Za-z]), (--[a-z][a-z-]*).*/\1 \2/p; s/^      (--[a-z][a-z-]*).*/\1/p' |
        tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//'
}

commands=$("$kaspot" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sort -u | tr '\n' ' ' | sed 's/ $//')
[ -n "$commands" ] || { echo "kaspot --help lists no commands" >&2; exit 1; }
expect "$(printf '%s\n' $commands $(help_options) | sort | tr '\n' ' ' | sed 's/ $//')" ""
for command in $commands; do
    expect "$(help_options "$command")" "$command" -
done
expect "convert" con
expect "--no-georeference --no-progress" convert --no
expect "pgm png ppm" convert --to p
expect "tif tiff" convert --overwrite --to t
expect "png" convert --to = pn
expect "json line" convert --progress = ""
expect "json" convert --progress = j
expect "" convert --stretch = ""
expect "" convert --jobs ""
expect "" nonsense ""

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/tiles"
touch "$folder/a.bil" "$folder/B.BIL" "$folder/a.hdr" "$folder/notes.txt" "$folder/kaspotrd80.so"
cd "$folder"
expect "B.BIL a.bil tiles" info ""
expect "a.bil" convert --to png a
expect "B.BIL a.bil tiles" convert --progress ""  # its value only follows '='
expect "kaspotrd80.so" info --module k
expect "a.bil a.hdr" convert --module a

[ "$failed" -eq 0 ] && echo "the completion completes what kaspot takes"
exit "$failed"
