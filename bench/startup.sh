#!/usr/bin/env bash
# Start-up of pipora on a full-size address book, next to the floor it stands on: a bare Qt
# window that shows itself and quits, plus the queries of our start-up run by the sqlite3
# shell on the same file. All three are whole processes timed from start to exit, run in turn
# (pipora, bare window, sqlite3, pipora, ...) so that a busy machine weighs on all alike.
# The same runs give each process's peak resident memory, and the offscreen rounds repeat the
# three on smaller books, to show how start-up grows with the number of people.
# Prints tables of figures; asserts nothing.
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
# The books of the growth rows, the full one last. Every size has its own program folder,
# $tmp/program-SIZE, since pipora opens the Memora.mdb beside itself.
sizes=(1000 4000 16000 "$contacts")
# GNU time reports a process's peak resident memory (ru_maxrss); the shell keyword cannot.
gnu_time=$(type -P time || true)

# run_process NAME KEEP COMMAND...: one run of COMMAND as a whole process, timed as the side
# NAME, its peak resident memory kept in MiB as the side peak-NAME. Every process of every
# round runs under the same two wrappers, timeout and GNU time, so that what they cost to start
# weighs on every process alike.
run_process() {
    local name=$1 keep=$2
    shift 2
    if [[ -z $gnu_time ]]; then
        mark_failed "peak-$name" "GNU time is not installed: apt-get install time"
        time_process "$name" "$keep" timeout -k 5 "$limit" "$@"
        return 0
    fi
    rm -f "$tmp/peak"
    time_process "$name" "$keep" timeout -k 5 "$limit" "$gnu_time" -q -f %M -o "$tmp/peak" "$@"
    if failed "$name"; then
        mark_failed "peak-$name" "$(cat "$samples/$name.na")"
    elif ((keep)); then
        if [[ $(cat "$tmp/peak" 2>/dev/null) =~ ^[0-9]+$ ]]; then
            add_samples "peak-$name" "$(awk '{ printf "%.3f", $1 / 1024 }' "$tmp/peak")"
        else
            mark_failed "peak-$name" "GNU time gave no figure"
        fi
    fi
}

# RUNS + 1 rounds on one Qt platform plugin; the first is not kept. A round runs pipora, the
# bare window and the sqlite3 shell on each book given, one book after the other. Every run
# starts from an empty settings store, as the first start on a new machine does. The sides are
# named PLATFORM-pipora-SIZE, PLATFORM-bare-SIZE and PLATFORM-sqlite-SIZE, with peak- before
# each for the memory.
measure_rounds() {
    local platform=$1 i keep size
    shift
    export QT_QPA_PLATFORM=$platform XDG_CONFIG_HOME=$tmp/config PIPORA_EXIT_WHEN_SHOWN=1
    for size; do
        command -v sqlite3 >/dev/null ||
            mark_failed "$platform-sqlite-$size" "sqlite3 is not installed: apt-get install sqlite3"
    done
    for ((i = 0; i <= runs; i++)); do
        keep=$((i > 0))
        for size; do
            rm -rf "$tmp/config" && mkdir -p "$tmp/config"
            run_process "$platform-pipora-$size" $keep "$tmp/program-$size/pipora"
            rm -rf "$tmp/config" && mkdir -p "$tmp/config"
            run_process "$platform-bare-$size" $keep "$tmp/bare_window"
            rm -rf "$tmp/config" && mkdir -p "$tmp/config"
            run_process "$platform-sqlite-$size" $keep \
                sqlite3 -batch -init /dev/null "$tmp/program-$size/Memora.mdb" \
                ".read '$tmp/startup.sql'"
        done
    done
    for size; do
        add_per_run "$platform-floor-$size" "$platform-bare-$size" "$platform-sqlite-$size"
    done
}

# Under xvfb-run the script calls itself to time the rounds on a real X server, so that one
# server serves every run instead of one server started per run.
if [[ ${1:-} == --rounds ]]; then
    tmp=$2
    samples=$tmp/samples
    platform=$3
    shift 3
    measure_rounds "$platform" "$@"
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
if [[ -z $gnu_time ]]; then
    need /usr/bin/time time
    gnu_time=$(type -P time || true)
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"

# Program folders of our own: the build's stays untouched, whatever the program does to its
# database. Nobody's birthday today: a start-up that announces one waits for the user to press
# OK.
for size in "${sizes[@]}"; do
    mkdir -p "$tmp/program-$size"
    cp "$program" "${icons[@]}" "$tmp/program-$size/"
    "$maker" --contacts "$size" --places "$places" --no-birthday-on "$(date +%m/%d)" \
        "$tmp/program-$size/Memora.mdb"
done
cp "$bare" "$tmp/bare_window"
db=$tmp/program-$contacts/Memora.mdb

cat >"$tmp/startup.sql" <<'SQL'
SELECT * FROM TB_ContactPosition ORDER BY ContactPositionNM;
SELECT ID , NickName , Name FROM TB_MstData WHERE SEX = 1 ORDER BY NickName;
SELECT NICKNAME,BIRTHDAY FROM TB_MstData WHERE Birthday <> '';
PRAGMA quick_check;
SQL

measure_rounds offscreen "${sizes[@]}"
xvfb=0
if command -v xvfb-run >/dev/null && command -v xauth >/dev/null; then
    xvfb=1
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$BASH" "${BASH_SOURCE[0]}" --rounds "$tmp" xcb "$contacts" >/dev/null 2>&1 || true
fi
platforms=(offscreen)
((xvfb)) && platforms+=(xcb)

# The memory goal weighs the bare window with the whole database file on top, as if it were
# read into memory; the file is measured after the rounds, as pipora leaves it.
db_mib=$(awk -v bytes="$(stat -c %s "$db")" 'BEGIN { printf "%.3f", bytes / 1048576 }')
for platform in "${platforms[@]}"; do
    add_constant "peak-$platform-bare-file" "peak-$platform-bare-$contacts" "$db_mib"
done

platform_heading() {
    if [[ $1 == offscreen ]]; then
        echo "  rounds with QT_QPA_PLATFORM=offscreen"
    else
        echo "  rounds on Xvfb (QT_QPA_PLATFORM=xcb)"
    fi
}

# 32767 → 32,767
grouped() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }
# The size of a file in KiB, rounded.
kib() { echo $((($(stat -c %s "$1") + 512) / 1024)); }

echo "Start-up: $(grouped "$contacts") contacts, $places meeting places ($(kib "$db") KiB)."
echo "$runs rounds after one warm-up round, each running pipora, the bare window and the" \
    "sqlite3 shell in turn (offscreen: on each book of the growth rows below, one book after" \
    "the other); milliseconds, each run a whole process from start to exit, under timeout" \
    "and GNU time alike."
table_head
for platform in "${platforms[@]}"; do
    platform_heading "$platform"
    row "  pipora: main window filled, its first expose handled" "$platform-pipora-$contacts"
    row "  bare Qt window: its first expose handled" "$platform-bare-$contacts"
    row "  sqlite3 shell: the start-up queries" "$platform-sqlite-$contacts"
    row "  bare window + sqlite3 queries, summed round by round" "$platform-floor-$contacts"
done
((xvfb)) || echo "  (no Xvfb rounds: xvfb-run and xauth are not installed)"
echo
for platform in "${platforms[@]}"; do
    [[ $platform == offscreen ]] && where=offscreen || where=Xvfb
    goal "start-up ($where)" "$platform-pipora-$contacts" "$platform-floor-$contacts" 1.5 \
        "(bare window + sqlite3 queries)"
done

echo
echo "Peak resident memory of the same runs (ru_maxrss, as GNU time reports it), MiB;" \
    "the database file is $(awk -v m="$db_mib" 'BEGIN { printf "%.1f", m }') MiB."
table_head
for platform in "${platforms[@]}"; do
    platform_heading "$platform"
    row "  pipora" "peak-$platform-pipora-$contacts"
    row "  bare Qt window" "peak-$platform-bare-$contacts"
    row "  bare Qt window + database file size" "peak-$platform-bare-file"
    row "  sqlite3 shell: the start-up queries (for scale)" "peak-$platform-sqlite-$contacts"
done
echo
for platform in "${platforms[@]}"; do
    [[ $platform == offscreen ]] && where=offscreen || where=Xvfb
    goal "peak memory ($where)" "peak-$platform-pipora-$contacts" "peak-$platform-bare-file" 1.5 \
        "(bare window + file size)" MiB
done

# growth_row LABEL NAME FORMAT [SLOPE]: the medians of the sides NAME-SIZE, one column a size,
# and with SLOPE the side's slope in µs per person.
growth_row() {
    local label=$1 name=$2 format=$3 size m s
    printf "  %-34s" "$label"
    for size in "${sizes[@]}"; do
        m=$(median "$name-$size")
        if [[ $m == n/a ]]; then
            printf " %9s" n/a
        else
            # shellcheck disable=SC2059
            printf " %9.${format}f" "$m"
        fi
    done
    if [[ ${4:-} ]]; then
        s=$(slope "$name" "${sizes[@]}")
        if [[ $s == n/a* ]]; then
            printf "  %10s  %s" n/a "${s#n/a }"
        else
            printf "  %10.3f" "$s"
        fi
    fi
    echo
}

echo
echo "Growth: medians of the offscreen rounds above, which run the three processes on each" \
    "book in turn ($runs timed runs per size); the slope is that of the least-squares line" \
    "through the four medians."
printf "  %-34s" "people"
for size in "${sizes[@]}"; do printf " %9s" "$(grouped "$size")"; done
printf "  %10s\n" "µs/person"
printf "  %-34s" "database file, KiB"
for size in "${sizes[@]}"; do printf " %9s" "$(kib "$tmp/program-$size/Memora.mdb")"; done
echo
growth_row "pipora, ms" offscreen-pipora 1 slope
growth_row "bare window + sqlite3 queries, ms" offscreen-floor 1 slope
growth_row "  bare Qt window, ms" offscreen-bare 1 slope
growth_row "  sqlite3 shell, ms" offscreen-sqlite 1 slope
growth_row "pipora, peak MiB" peak-offscreen-pipora 1
growth_row "bare Qt window, peak MiB" peak-offscreen-bare 1
echo
slope_goal "growth (offscreen)" offscreen-pipora offscreen-floor 1.5 \
    "(bare window + sqlite3 queries)" "µs per person" "${sizes[@]}"
