#!/usr/bin/env bash
# The sex-filter refill: one press of the sex button on the main window, which lists the men
# of a 32,767-person file in Japanese order, beside the same query in the sqlite3 shell
# (its own timer, ORDER BY with the built-in binary order).
#   bench/refill.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}

if ! command -v sqlite3 >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
    apt-get install -y -qq sqlite3 >/dev/null || true
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-refill.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$build"/program/*.ico "$tmp/"
"$build/tools/make_sample_data" --no-birthday-on "$(date +%m/%d)" "$tmp/Memora.mdb"

read -r median fastest rows < <(QT_QPA_PLATFORM=offscreen "$build/bench/refill" "$tmp" 15)

query="SELECT ID , NickName , Name FROM TB_MstData WHERE SEX = 1 ORDER BY NickName;"
sq=()
for _ in 1 2 3 4 5 6 7; do
    t=$(printf '.timer on\n.output /dev/null\n%s\n' "$query" | sqlite3 -batch "$tmp/Memora.mdb" 2>&1 |
        sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | tail -1)
    sq+=("$(awk -v s="$t" 'BEGIN { printf "%.1f", s * 1000 }')")
done
sqmed=$(printf '%s\n' "${sq[@]}" | sort -n | sed -n 4p)
sqmin=$(printf '%s\n' "${sq[@]}" | sort -n | head -1)

printf 'Sex-filter refill: %s people listed; milliseconds\n' "$rows"
printf '  %-50s %10s %10s\n' "" median min
printf '  %-50s %10s %10s\n' "pipora, sex button pressed (offscreen)" "$median" "$fastest"
printf '  %-50s %10s %10s\n' "sqlite3 shell, the same query (.timer)" "$sqmed" "$sqmin"
awk -v a="$median" -v b="$sqmed" 'BEGIN { r = a / b; printf "goal: refill ≤ 3 × sqlite3 query: ratio %.2f (%s)\n", r, (r <= 3 ? "met" : "not met") }'
