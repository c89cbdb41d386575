#!/usr/bin/env bash
# The maintenance window on a 32,767-person file, each operation beside the tool that does the
# bare job: the CSV export beside the sqlite3 shell's CSV of the same join piped through iconv
# into code page 932, compacting beside the shell's VACUUM INTO, backing up beside cp.
# Prints a table of figures; asserts nothing.
#   bench/maintenance.sh [BUILD_DIR]
# RUNS (default 7) sets the number of timed runs per row, after one untimed warm-up run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}
runs=${RUNS:-7}

if ! command -v sqlite3 >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
    apt-get install -y -qq sqlite3 >/dev/null || true
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-maintenance.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/program" "$tmp/shell"
cp "$build"/program/*.ico "$tmp/program/"
"$build/tools/make_sample_data" --no-birthday-on "$(date +%m/%d)" "$tmp/program/Memora.mdb"
cp "$tmp/program/Memora.mdb" "$tmp/shell/Memora.mdb"
size=$(stat -c %s "$tmp/program/Memora.mdb")

# Microseconds since the epoch without starting a process.
now_us() { REPLY=${EPOCHREALTIME//[^0-9]/}; }

# Runs a shell command RUNS times after one warm-up; prints "median min" in milliseconds.
measure() {
    local samples=() i t0
    for ((i = 0; i <= runs; i++)); do
        now_us && t0=$REPLY
        bash -c "$1" >/dev/null
        now_us
        ((i > 0)) && samples+=($((REPLY - t0)))
    done
    printf '%s\n' "${samples[@]}" | sort -n | awk '
        { v[NR] = $1 }
        END {
            median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.1f %.1f\n", median / 1000, v[1] / 1000
        }'
}

declare -A ours
while read -r name median fastest; do
    ours[$name]="$median $fastest"
done < <(QT_QPA_PLATFORM=offscreen "$build/bench/maintenance" "$tmp/program" "$runs")

query="SELECT TB_MstData.* , TB_ContactPosition.ContactPositionNM FROM TB_ContactPosition INNER JOIN TB_MstData ON TB_ContactPosition.ContactPositionCD = TB_MstData.ContactPositionCD;"
db="$tmp/shell/Memora.mdb"
if command -v sqlite3 >/dev/null; then
    ref_export=$(measure "sqlite3 -csv -header '$db' '$query' | iconv -c -f UTF-8 -t CP932 > '$tmp/shell/Memora.csv'")
    ref_compact=$(measure "rm -f '$tmp/shell/copy.mdb' && sqlite3 '$db' \"VACUUM INTO '$tmp/shell/copy.mdb'\"")
    # What the program adds to a bare VACUUM INTO for safety: the copy synced and checked.
    safe_compact=$(measure "rm -f '$tmp/shell/copy.mdb' && sqlite3 '$db' \"VACUUM INTO '$tmp/shell/copy.mdb'\" && sync '$tmp/shell/copy.mdb' && sqlite3 '$tmp/shell/copy.mdb' 'PRAGMA quick_check'")
else
    ref_export="n/a n/a"
    ref_compact="n/a n/a"
    safe_compact="n/a n/a"
fi
ref_backup=$(measure "cp '$db' '$tmp/shell/Memora.bak'")
safe_backup=$(measure "cp '$db' '$tmp/shell/Memora.bak' && sync '$tmp/shell/Memora.bak'")

row() { printf '  %-58s %10s %10s\n' "$1" "$2" "$3"; }
ratio() {
    awk -v a="$1" -v b="$2" -v what="$3" 'BEGIN {
        if (b == "n/a" || b == 0) { printf "goal: %s ≤ 1.5 × reference: n/a\n", what; exit }
        r = a / b; printf "goal: %s ≤ 1.5 × reference: ratio %.2f (%s)\n", what, r, (r <= 1.5 ? "met" : "not met") }'
}

printf 'Maintenance on %s contacts (file of %s bytes); milliseconds, %s runs\n' 32767 "$size" "$runs"
row "" median min
# shellcheck disable=SC2086
{
    row "pipora, CSV export (offscreen)" ${ours[export]}
    row "sqlite3 -csv of the join | iconv -t CP932" $ref_export
    row "pipora, compacting (offscreen)" ${ours[compact]}
    row "sqlite3 VACUUM INTO" $ref_compact
    row "  (for scale: VACUUM INTO, sync, quick_check of the copy)" $safe_compact
    row "pipora, backing up (offscreen)" ${ours[backup]}
    row "cp" $ref_backup
    row "  (for scale: cp, then sync of the copy)" $safe_backup
}
ratio "${ours[export]% *}" "${ref_export% *}" "export"
ratio "${ours[compact]% *}" "${ref_compact% *}" "compacting"
ratio "${ours[backup]% *}" "${ref_backup% *}" "backing up"
