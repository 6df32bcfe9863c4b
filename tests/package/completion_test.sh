#!/usr/bin/env bash
# Calls the bash completion as bash does (COMP_WORDS split as bash splits
# the line, COMP_CWORD the word under the cursor) in a directory of known
# names, and compares the completions offered with the ones expected.
#
#   tests/package/completion_test.sh [COMPLETION_FILE]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
completion=${1:-$root/completion/tamborix.bash}
# shellcheck source=/dev/null
. "$completion" || exit 1

place=$(mktemp -d "${TMPDIR:-/tmp}/tamborix-completion.XXXXXX")
trap 'rm -rf "$place"' EXIT
mkdir -p "$place/work/birthdays/old" "$place/work/bin" "$place/home/b/cards"
touch "$place/work/contacts.vcf" "$place/work/cal.ics" "$place/work/-odd.vcf" \
    "$place/work/birthdays/friends.vcf" "$place/home/b/family.vcf"
cd "$place/work" || exit 1
HOME=$place/home

failures=0
# The words of the line, the last one under the cursor | the completions, sorted.
while IFS='|' read -r line expected; do
    read -r -a words <<<"$line"
    [[ $line == *' ' ]] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    _tamborix
    actual=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    expected=$(xargs <<<"$expected")
    if [[ $actual != "$expected" ]]; then
        echo "FAILED: '$line': expected '$expected', offered '$actual'"
        failures=$((failures + 1))
    fi
done <<'CASES'
tamborix |-- --directory --dry-run --export-ics --help --import --list --mute --upcoming --version -C -V -h
tamborix --li|--list
tamborix --d|--directory --dry-run
tamborix --list |01 02 03 04 05 06 07 08 09 10 11 12
tamborix --list 1|10 11 12
tamborix --list --m|--mute
tamborix --upcoming |14 30 365 7
tamborix --upcoming 3|30 365
tamborix -C |bin birthdays
tamborix -C bi|bin birthdays
tamborix --directory b|bin birthdays
tamborix --directory = bir|birthdays
tamborix -Cbir|-Cbirthdays
tamborix --list 12 -C birthdays/|birthdays/old
tamborix -C birthdays -C |old/
tamborix -C ~/b -C |cards/
tamborix --import |-odd.vcf bin birthdays cal.ics contacts.vcf
tamborix --import contacts.vcf c|cal.ics contacts.vcf
tamborix --import --dry-run c|cal.ics contacts.vcf
tamborix --import contacts.vcf --dr|--dry-run
tamborix --import -- -o|-odd.vcf
tamborix -C birthdays --import |friends.vcf old/
tamborix -C ~/b --import f|family.vcf
tamborix -Cbirthdays --import f|friends.vcf
tamborix --export-ics c|
CASES

[ "$failures" -eq 0 ] && echo "every completion as expected"
[ "$failures" -eq 0 ]
