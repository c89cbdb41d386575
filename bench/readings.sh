#!/usr/bin/env bash
# The suggested readings of names: how often the right reading is the first suggestion and
# among the first five, beside MeCab alone (naist-jdic) and kakasi on the same names, and the
# time a name takes, ours beside MeCab's. The names are 1,000 full names of people born in 1900
# or later, drawn the same way every run from ENAMDICT's entries for particular persons (h),
# which the suggestions never use; readings are compared without blanks. One bench/readings process
# loads the dictionaries and times RUNS passes over the names (one untimed pass first), each
# pass ours then MeCab's, inside the process.
# Prints tables of figures; asserts nothing.
#   bench/readings.sh [BUILD_DIR] [SAMPLE]
# SAMPLE, a file of "name TAB reading" lines, is measured instead of the drawn names.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
sample=${2:-}
runs=${RUNS:-11}

need kakasi kakasi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-readings.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"

if ! "$build/bench/readings" --passes "$runs" ${sample:+"$sample"} >"$tmp/out" 2>"$tmp/err"; then
    echo "bench/readings failed: $(head -c 300 "$tmp/err")"
    exit 1
fi
value() { sed -n "s/^$1 //p" "$tmp/out"; }
sed -n 's/^ours_us //p' "$tmp/out" >"$samples/ours"
sed -n 's/^mecab_us //p' "$tmp/out" >"$samples/mecab"

from="drawn from ENAMDICT (h)"
[[ -n $sample ]] && from="from $sample"
echo "Readings of $(value names) full names $from: the share read right, in %."
printf "  %-${label_width}s %9s %9s\n" "" first "first five"
printf "  %-${label_width}s %9s %9s\n" "pipora: MeCab and ENAMDICT" "$(value first_ours)" \
    "$(value five_ours)"
printf "  %-${label_width}s %9s %9s\n" "MeCab alone, naist-jdic" "$(value first_mecab)" -
printf "  %-${label_width}s %9s %9s\n" "kakasi -JH -i utf8 -o utf8" "$(value first_kakasi)" -
echo
echo "Time a name: $runs passes over every name after one untimed pass, ours then MeCab's in" \
    "turn, inside one process; microseconds a name."
table_head
row "pipora: the first five suggestions" ours
row "MeCab alone: its reading of the whole name" mecab
echo
echo "Loading both dictionaries on their own thread: $(value load_ms) ms; ENAMDICT's names take" \
    "$(value enamdict_mib) MiB, the resident memory grew by $(value rss_load_mib) MiB."
echo

# share_goal TEXT VALUE LIMIT: "goal: TEXT ≥ LIMIT %: VALUE %, met".
share_goal() {
    awk -v text="$1" -v v="$2" -v limit="$3" 'BEGIN {
        printf "goal: %s ≥ %s %%: %.1f %%, %s\n", text, limit, v, (v >= limit ? "met" : "not met") }'
}
share_goal "first suggestion" "$(value first_ours)" 63
share_goal "among the first five" "$(value five_ours)" 87
ours=$(median ours)
if [[ $ours == n/a ]]; then
    echo "goal: time a name ≤ 1 ms: n/a"
else
    awk -v us="$ours" 'BEGIN {
        printf "goal: time a name ≤ 1 ms: median %.3f ms, %s\n", us / 1000,
            (us <= 1000 ? "met" : "not met") }'
fi
