#!/usr/bin/env bash
# Start-up of pipora on a full-size address book, next to the floor it stands on: a bare Qt
# window that shows itself and quits, plus the queries of our start-up run by the sqlite3
# shell on the same file. All three are whole processes timed from start to exit, run in turn
# (pipora, bare window, sqlite3, pipora, ...) so that a busy machine weighs on all alike.
# Prints a table of figures; asserts nothing.
#
#   bench/startup.sh [BUILD_DIR]     BUILD_DIR defaults to build/ beside bench/
#
# It builds nothing: run `cmake --build build` first. RUNS (default 11) sets the number of timed
# rounds; one untimed warm-up round comes first, so that every row starts with the files in the
# page cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
runs=${RUNS:-11}
limit=60 # seconds before a run counts as hung
contacts=32767
places=200

# RUNS + 1 rounds on one Qt platform plugin; the first is not kept. Every run starts from an
# empty settings store, as the first start on a new machine does. The sides are named
# PLATFORM-pipora, PLATFORM-bare and PLATFORM-sqlite.
measure_rounds() {
    local platform=$1 i keep
    export QT_QPA_PLATFORM=$platform XDG_CONFIG_HOME=$tmp/config PIPORA_EXIT_WHEN_SHOWN=1
    command -v sqlite3 >/dev/null ||
        mark_failed "$platform-sqlite" "sqlite3 is not installed: apt-get install sqlite3"
    for ((i = 0; i <= runs; i++)); do
        keep=$((i > 0))
        rm -rf "$tmp/config" && mkdir -p "$tmp/config"
        time_process "$platform-pipora" $keep timeout -k 5 "$limit" "$tmp/program/pipora"
        rm -rf "$tmp/config" && mkdir -p "$tmp/config"
        time_process "$platform-bare" $keep timeout -k 5 "$limit" "$tmp/bare_window"
        rm -rf "$tmp/config" && mkdir -p "$tmp/config"
        time_process "$platform-sqlite" $keep timeout -k 5 "$limit" \
            sqlite3 -batch -init /dev/null "$tmp/program/Memora.mdb" ".read '$tmp/startup.sql'"
    done
    add_per_run "$platform-floor" "$platform-bare" "$platform-sqlite"
}

# Under xvfb-run the script calls itself to time the rounds on a real X server, so that one
# server serves every run instead of one server started per run.
if [[ ${1:-} == --rounds ]]; then
    tmp=$2
    samples=$tmp/samples
    measure_rounds "$3"
    exit 0
fi

build=$(cd "${1:-$here/../build}" && pwd)
program=$build/program/pipora
maker=$build/tools/make_sample_data
bare=$build/bench/bare_window
missing=()
for file in "$program" "$maker" "$bare"; do
    [[ -x $file ]] || missing+=("$file")
done
icons=("$build"/program/*.ico)
[[ -e ${icons[0]} ]] || missing+=("$build/program/*.ico")
if ((${#missing[@]})); then
    echo "startup bench: missing ${missing[*]}; build first: cmake --build ${build}" >&2
    exit 1
fi
need sqlite3 sqlite3

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"

# A program directory of our own: the build's stays untouched, whatever the program does to
# its database.
mkdir -p "$tmp/program"
cp "$program" "${icons[@]}" "$tmp/program/"
cp "$bare" "$tmp/bare_window"
db=$tmp/program/Memora.mdb
# Nobody's birthday today: a start-up that announces one waits for the user to press OK.
"$maker" --contacts "$contacts" --places "$places" --no-birthday-on "$(date +%m/%d)" "$db"

cat >"$tmp/startup.sql" <<'SQL'
SELECT * FROM TB_ContactPosition ORDER BY ContactPositionNM;
SELECT ID , NickName , Name FROM TB_MstData WHERE SEX = 1 ORDER BY NickName;
SELECT NICKNAME,BIRTHDAY FROM TB_MstData WHERE Birthday <> '';
PRAGMA quick_check;
SQL

measure_rounds offscreen
xvfb=0
if command -v xvfb-run >/dev/null && command -v xauth >/dev/null; then
    xvfb=1
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$BASH" "${BASH_SOURCE[0]}" --rounds "$tmp" xcb >/dev/null 2>&1 || true
fi

echo "Start-up: $contacts contacts, $places meeting places ($(du -k "$db" | cut -f1) KiB)."
echo "$runs rounds after one warm-up round, each running pipora, the bare window and the" \
    "sqlite3 shell in turn; milliseconds, each run a whole process from start to exit."
table_head
for platform in offscreen xcb; do
    if [[ $platform == offscreen ]]; then
        echo "  rounds with QT_QPA_PLATFORM=offscreen"
    else
        ((xvfb)) || continue
        echo "  rounds on Xvfb (QT_QPA_PLATFORM=xcb)"
    fi
    row "  pipora: main window filled, its first expose handled" "$platform-pipora"
    row "  bare Qt window: its first expose handled" "$platform-bare"
    row "  sqlite3 shell: the start-up queries" "$platform-sqlite"
    row "  bare window + sqlite3 queries, summed round by round" "$platform-floor"
done
((xvfb)) || echo "  (no Xvfb rounds: xvfb-run and xauth are not installed)"
echo
goal "start-up (offscreen)" offscreen-pipora offscreen-floor 1.5 "(bare window + sqlite3 queries)"
if ((xvfb)); then
    goal "start-up (Xvfb)" xcb-pipora xcb-floor 1.5 "(bare window + sqlite3 queries)"
fi
