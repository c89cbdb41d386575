#!/usr/bin/env bash
# The sex-filter refill: the press of the sex button on the main window that lists the men of a
# 32,767-person file in Japanese order, beside the same query in the sqlite3 shell (ORDER BY
# with the built-in binary order). Both are timed inside their process: bench/refill with its
# own clock around each press, the shell with its .timer around each query. They run in
# rounds, one process of each in turn, so that a busy machine weighs on both alike.
# Prints a table of figures; asserts nothing.
#   bench/refill.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, PER_ROUND (default 5) the timed presses
# and queries in each round; one untimed round comes first, and each process starts with one
# untimed press (one round of the button) or query.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
per_round=${PER_ROUND:-5}

need sqlite3 sqlite3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-refill.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"
cp "$build"/program/*.ico "$tmp/"
"$build/tools/make_sample_data" --no-birthday-on "$(date +%m/%d)" "$tmp/Memora.mdb"

query="SELECT ID , NickName , Name FROM TB_MstData WHERE SEX = 1 ORDER BY NickName;"

# One refill process: PER_ROUND timed presses. Prints their milliseconds; keeps the number of
# rows they listed in $tmp/rows.
pipora_presses() {
    local out
    out=$(QT_QPA_PLATFORM=offscreen "$build/bench/refill" "$tmp" "$per_round") || return
    sed -n 's/^rows //p' <<<"$out" >"$tmp/rows"
    sed -n 's/^ms //p' <<<"$out"
}

command -v sqlite3 >/dev/null || mark_failed sqlite "sqlite3 is not installed: apt-get install sqlite3"
for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    time_inside pipora $keep pipora_presses
    command -v sqlite3 >/dev/null && time_inside sqlite $keep shell_queries "$tmp/Memora.mdb" "$query"
done

listed=$(cat "$tmp/rows" 2>/dev/null || echo "?")
men=$(sqlite3 "$tmp/Memora.mdb" "SELECT COUNT(*) FROM TB_MstData WHERE SEX = 1" 2>/dev/null ||
    echo "?")
echo "Sex-filter refill on 32767 people: the timed presses list the men, $listed rows each" \
    "(the query returns $men)."
echo "$runs rounds after one warm-up round, each one refill process ($per_round presses) and" \
    "one sqlite3 shell ($per_round queries) in turn; milliseconds."
table_head
row "pipora: sex button pressed, list refilled (offscreen, own clock)" pipora
row "sqlite3 shell: the same query, output to /dev/null (.timer, 1 ms)" sqlite
echo
goal "refill" pipora sqlite 3 "sqlite3 query"
