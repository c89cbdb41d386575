#!/usr/bin/env bash
# The maintenance window's CSV export, compacting and backing up, each beside the bare job done
# by other means, timed the same way: pipora's operations by bench/maintenance inside its
# process; VACUUM INTO by the sqlite3 shell's .timer; the copies and the synced and checked
# VACUUM INTO by bench/maintenance_reference inside its process. Only the export's reference,
# a pipeline of two processes, is timed from start to exit. Everything runs in rounds, one run
# of each row in turn, so that a busy machine weighs on all rows alike.
# Prints a table of figures; asserts nothing.
#   bench/maintenance.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, after one untimed warm-up round.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
contacts=32767

need sqlite3 sqlite3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-maintenance.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples" "$tmp/program" "$tmp/compact" "$tmp/ref"
cp "$build"/program/*.ico "$tmp/program/"
cp "$build"/program/*.ico "$tmp/compact/"
full=$tmp/ref/full.mdb
sparse=$tmp/ref/sparse.mdb
"$build/tools/make_sample_data" --contacts "$contacts" --no-birthday-on "$(date +%m/%d)" "$full"
cp "$full" "$tmp/program/Memora.mdb"

sql() { sqlite3 -batch -init /dev/null "$@"; }

# Compacting needs a file with space to give back: the third of the people added last are
# deleted, which frees their pages to the free list without VACUUM.
if command -v sqlite3 >/dev/null; then
    cp "$full" "$sparse"
    sql "$sparse" "DELETE FROM TB_MstData WHERE ID > $((contacts * 2 / 3))"
    sync "$sparse"
    sparse_people=$(sql "$sparse" "SELECT COUNT(*) FROM TB_MstData")
    sparse_free=$(sql "$sparse" "PRAGMA freelist_count")
    sparse_pages=$(sql "$sparse" "PRAGMA page_count")
else
    for side in compact ref-vacuum ref-vacuum-synced ref-vacuum-checked ref-export; do
        mark_failed "$side" "sqlite3 is not installed: apt-get install sqlite3"
    done
fi

query="SELECT TB_MstData.* , TB_ContactPosition.ContactPositionNM FROM TB_ContactPosition INNER JOIN TB_MstData ON TB_ContactPosition.ContactPositionCD = TB_MstData.ContactPositionCD;"
export_pipeline() {
    sql -csv -header "$full" "$query" | iconv -c -f UTF-8 -t CP932 >"$tmp/ref/Memora.csv"
}

# The shell checks the file first, as pipora and maintenance_reference have before their
# clocks start, then times VACUUM INTO alone.
shell_vacuum() {
    rm -f "$tmp/ref/vacuumed.mdb"
    printf 'PRAGMA quick_check;\n.timer on\nVACUUM INTO %s;\n' "'$tmp/ref/vacuumed.mdb'" |
        sql "$sparse" 2>&1 | sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' |
        awk '{ printf "%.3f\n", $1 * 1000 } END { if (NR != 1) exit 1 }'
}

# Every compaction starts from the file with free pages, written and synced before the clock.
restore_sparse() {
    cp "$sparse" "$tmp/compact/Memora.mdb" && sync "$tmp/compact/Memora.mdb"
}

ours() { QT_QPA_PLATFORM=offscreen "$build/bench/maintenance" "$@"; }
reference() { "$build/bench/maintenance_reference" "$@"; }

for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    time_inside export $keep ours "$tmp/program" export
    time_process ref-export $keep export_pipeline

    if [[ -e $sparse ]]; then
        restore_sparse
        time_inside compact $keep ours "$tmp/compact" compact
        time_inside ref-vacuum $keep shell_vacuum
        time_inside ref-vacuum-synced $keep reference vacuum-synced "$sparse" "$tmp/ref/synced.mdb"
        time_inside ref-vacuum-checked $keep \
            reference vacuum-checked "$sparse" "$tmp/ref/checked.mdb"
    fi

    time_inside backup $keep ours "$tmp/program" backup
    time_inside ref-copy $keep reference copy "$full" "$tmp/ref/Memora.bak"
    time_inside ref-copy-synced $keep reference copy-synced "$full" "$tmp/ref/synced.bak"
    time_inside ref-copy-checked $keep reference copy-checked "$full" "$tmp/ref/checked.bak"
done

size() { stat -c %s "$1" 2>/dev/null || echo "?"; }
echo "Maintenance: export and backup of a file of $contacts people ($(size "$full") bytes)."
if [[ -e $sparse ]]; then
    echo "Compacting: the same file less the people with an ID above $((contacts * 2 / 3))" \
        "($sparse_people left): $(size "$sparse") bytes, $sparse_free of $sparse_pages pages free."
    echo "After compacting: pipora's file $(size "$tmp/compact/Memora.mdb") bytes," \
        "$(sql "$tmp/compact/Memora.mdb" "PRAGMA freelist_count") pages free;" \
        "the shell's VACUUM INTO $(size "$tmp/ref/vacuumed.mdb") bytes."
fi
echo "$runs rounds after one warm-up round, one run of each row in turn; milliseconds, timed" \
    "inside the process unless said otherwise."
table_head
row "pipora: CSV export (offscreen)" export
row "  sqlite3 -csv of the join | iconv -t CP932 (2 processes, starts incl)" ref-export
row "pipora: compacting (offscreen)" compact
row "  sqlite3 shell: VACUUM INTO alone (.timer, 1 ms)" ref-vacuum
row "  reference: VACUUM INTO, fsync, rename, fsync folder" ref-vacuum-synced
row "  reference: the same with quick_check and row counts before rename" ref-vacuum-checked
row "pipora: backing up (offscreen)" backup
row "  reference: copy as cp does, no sync" ref-copy
row "  reference: copy to temp, fsync, rename, fsync folder" ref-copy-synced
row "  reference: the same with quick_check and row counts before rename" ref-copy-checked
echo
goal "export" export ref-export 1.5 "sqlite3 | iconv"
goal "compacting" compact ref-vacuum-synced 1.5 "VACUUM INTO with the same syncs and rename"
ratio "for scale, compacting / VACUUM INTO alone" compact ref-vacuum
ratio "for scale, compacting / the same steps with the checks" compact ref-vacuum-checked
goal "backing up" backup ref-copy-synced 1.5 "copy with the same syncs and rename"
ratio "for scale, backing up / copy alone" backup ref-copy
ratio "for scale, backing up / the same steps with the checks" backup ref-copy-checked
