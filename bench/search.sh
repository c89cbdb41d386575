#!/usr/bin/env bash
# Finding a person in a 32,767-person book. One keystroke in the search field (た, committed
# as an input method commits it, into the empty field of a window listing everybody), from
# the key to the repainted list, beside the sqlite3 shell's .timer of the LIKE query over the
# same columns. Choosing the order by reading, from the menu to the repainted list, beside a
# bare C++ program that runs the same ordered query over the sqlite3 C API with ICU's Japanese
# collation registered (the shell has no ICU; its binary ORDER BY is printed for scale).
# Everything is timed inside its process; the processes run in rounds, one of each in turn, so
# that a busy machine weighs on all alike. Prints tables of figures; asserts nothing.
#   bench/search.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, PER_ROUND (default 5) the timed
# keystrokes, order changes and queries in each; one untimed round comes first, and each
# process starts with one untimed keystroke, order change or query.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
per_round=${PER_ROUND:-5}
typed=た

need sqlite3 sqlite3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-search.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"
cp "$build"/program/*.ico "$tmp/"
"$build/tools/make_sample_data" --no-birthday-on "$(date +%m/%d)" "$tmp/Memora.mdb"

columns=(NickName Name Furigana ContactEtc Address Bikou MailAddress MailAddress2 HP HP2
    Tel PHS PB Handy)
like=""
for c in "${columns[@]}"; do like+="${like:+ OR }$c LIKE '%$typed%'"; done
search_query="SELECT ID , NickName , Name FROM TB_MstData WHERE $like;"
binary_order="SELECT ID , NickName , Name , Furigana FROM TB_MstData ORDER BY CASE WHEN Furigana <> '' THEN Furigana ELSE NickName END;"

# One search process: PER_ROUND timed keystrokes, then PER_ROUND timed order changes. Keeps
# each kind in its own file of the round.
pipora_round() {
    local out
    out=$(QT_QPA_PLATFORM=offscreen "$build/bench/search" "$tmp" "$per_round" "$typed") || return
    sed -n 's/^rows //p' <<<"$out" >"$tmp/rows"
    sed -n 's/^focus //p' <<<"$out" >>"$tmp/focus"
    sed -n 's/^first //p' <<<"$out" >>"$tmp/first"
    sed -n 's/^key //p' <<<"$out" >"$tmp/keys"
    sed -n 's/^order //p' <<<"$out" >"$tmp/orders"
}

command -v sqlite3 >/dev/null || mark_failed sqlite-like "sqlite3 is not installed: apt-get install sqlite3"
for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    if pipora_round; then
        if ((keep)); then
            # shellcheck disable=SC2046
            add_samples key $(cat "$tmp/keys")
            # shellcheck disable=SC2046
            add_samples order $(cat "$tmp/orders")
        fi
    else
        mark_failed key "bench/search failed"
        mark_failed order "bench/search failed"
    fi
    time_inside reference $keep "$build/bench/order_reference" "$tmp/Memora.mdb" "$per_round"
    if command -v sqlite3 >/dev/null; then
        time_inside sqlite-like $keep shell_queries "$tmp/Memora.mdb" "$search_query"
        time_inside sqlite-order $keep shell_queries "$tmp/Memora.mdb" "$binary_order"
    fi
done

listed=$(cat "$tmp/rows" 2>/dev/null || echo "?")
matched=$(sqlite3 "$tmp/Memora.mdb" "SELECT COUNT(*) FROM TB_MstData WHERE $like" 2>/dev/null ||
    echo "?")
middle() { sort -n "$1" 2>/dev/null | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print "?" }'; }
echo "Search and order on 32767 people, everybody listed. The keystroke $typed leaves $listed" \
    "rows (the LIKE query returns $matched: it neither folds kana nor reads phone digits)."
echo "Not in the rows below: the search field taking the focus, which reads what the search" \
    "looks in, median $(middle "$tmp/focus") ms; the first keystroke after it," \
    "$(middle "$tmp/first") ms."
echo "$runs rounds after one warm-up round, each one process of every side in turn" \
    "($per_round timed keystrokes, order changes or queries each); milliseconds."
table_head
row "pipora: one keystroke, list narrowed and repainted (offscreen, own clock)" key
row "sqlite3 shell: the LIKE query over the same columns (.timer, 1 ms)" sqlite-like
row "pipora: order by reading chosen, list refilled and repainted" order
row "C program, sqlite3 C API + ICU ja collation: the ordered query" reference
row "sqlite3 shell: the same ORDER BY, binary order (for scale; .timer)" sqlite-order
echo
goal "one keystroke" key sqlite-like 1 "the shell's LIKE query"
goal "order by reading" order reference 1.5 "the ICU-ordered query over the C API"
