#!/usr/bin/env bash
# Opening the coming-birthdays window on a 32,767-person file, beside the sqlite3 shell's query
# of every stored birthday (the window's one statement) on the same file. Both are timed inside
# their process: bench/birthdays with its own clock from building the window to its first
# expose handled, the shell with its .timer around each query. They run in rounds, one process
# of each in turn, so that a busy machine weighs on both alike. Prints a table of figures;
# asserts nothing.
#   bench/birthdays.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, PER_ROUND (default 5) the timed openings
# and queries in each round; one untimed round comes first, and each process starts with one
# untimed opening or query.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
per_round=${PER_ROUND:-5}

need sqlite3 sqlite3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-birthdays.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"
"$build/tools/make_sample_data" "$tmp/Memora.mdb"

query="SELECT ID, NickName, Birthday FROM TB_MstData WHERE Birthday <> '';"

# One birthdays process: PER_ROUND timed openings. Prints their milliseconds; keeps what the
# window listed and counted in $tmp/rows.
pipora_openings() {
    local out
    out=$(QT_QPA_PLATFORM=offscreen "$build/bench/birthdays" "$tmp/Memora.mdb" "$per_round") ||
        return
    sed -n 's/^rows //p' <<<"$out" >"$tmp/rows"
    sed -n 's/^ms //p' <<<"$out"
}

command -v sqlite3 >/dev/null || mark_failed sqlite "sqlite3 is not installed: apt-get install sqlite3"
for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    time_inside pipora $keep pipora_openings
    command -v sqlite3 >/dev/null && time_inside sqlite $keep shell_queries "$tmp/Memora.mdb" "$query"
done

listed=$(cat "$tmp/rows" 2>/dev/null || echo "? unreadable ?")
stored=$(sqlite3 "$tmp/Memora.mdb" "SELECT COUNT(*) FROM TB_MstData WHERE Birthday <> ''" \
    2>/dev/null || echo "?")
echo "Coming-birthdays window on 32767 people, $(date +%Y-%m-%d): each timed window lists" \
    "${listed% unreadable *} people and counts ${listed#* unreadable } unreadable birthdays" \
    "(the query returns $stored)."
echo "$runs rounds after one warm-up round, each one birthdays process ($per_round openings)" \
    "and one sqlite3 shell ($per_round queries) in turn; milliseconds."
table_head
row "pipora: window built, shown and painted (offscreen, own clock)" pipora
row "sqlite3 shell: the same query, output to /dev/null (.timer, 1 ms)" sqlite
echo
goal "opening the coming-birthdays window" pipora sqlite 1.5 \
    "the sqlite3 shell's query of all birthdays"
