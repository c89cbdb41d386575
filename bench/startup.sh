#!/usr/bin/env bash
# Start-up of pipora on a full-size address book, next to the floor it stands on: a bare Qt
# window that shows itself and quits, plus the queries of our start-up run by the sqlite3
# shell on the same file. Prints a table of figures; asserts nothing.
#
#   bench/startup.sh [BUILD_DIR]     BUILD_DIR defaults to build/ beside bench/
#
# It builds nothing: run `cmake --build build` first. RUNS (default 7) sets the number of timed
# runs per row; each row also gets one untimed warm-up run, so that every row starts with the
# files in the page cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${RUNS:-7}
limit=60 # seconds before a run counts as hung
contacts=32767
places=200

# Microseconds since the epoch, without starting a process: a fork would cost as much as some
# of what is timed here. The separator of EPOCHREALTIME follows the locale; drop it either way.
now_us() { REPLY=${EPOCHREALTIME//[^0-9]/}; }

# Runs a command RUNS times after one warm-up and prints "median min" in milliseconds, or "n/a"
# and the reason when a run fails or hangs. Every run starts from an empty settings store, as
# the first start on a new machine does.
measure() {
    local samples=() i t0 rc
    for ((i = 0; i <= runs; i++)); do
        rm -rf "$tmp/config" && mkdir -p "$tmp/config"
        rc=0
        now_us && t0=$REPLY
        timeout -k 5 "$limit" "$@" >/dev/null 2>"$tmp/stderr" || rc=$?
        now_us
        if ((rc == 124)); then
            echo "n/a (still running after ${limit} s)"
            return
        elif ((rc != 0)); then
            echo "n/a (exit status $rc: $(head -c 120 "$tmp/stderr" | tr '\n' ' '))"
            return
        fi
        if ((i > 0)); then
            samples+=($((REPLY - t0)))
        fi
    done
    printf '%s\n' "${samples[@]}" | sort -n | awk '
        { v[NR] = $1 }
        END {
            median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.1f %.1f\n", median / 1000, v[1] / 1000
        }'
}

# The two widget programs on one Qt platform plugin; prints "pipora <figures>" and
# "bare <figures>" lines for the table.
measure_windows() {
    local platform=$1
    echo "pipora $(measure env QT_QPA_PLATFORM="$platform" XDG_CONFIG_HOME="$tmp/config" \
        PIPORA_EXIT_WHEN_SHOWN=1 "$tmp/program/pipora")"
    echo "bare $(measure env QT_QPA_PLATFORM="$platform" XDG_CONFIG_HOME="$tmp/config" \
        "$tmp/bare_window")"
}

# Under xvfb-run the script calls itself to time the windows on a real X server, so that one
# server serves every run instead of one server started per run.
if [[ ${1:-} == --windows-only ]]; then
    tmp=$2
    measure_windows "$3"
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

if ! command -v sqlite3 >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
    apt-get install -y -qq sqlite3 >/dev/null || true
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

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

declare -A figure
while read -r key value; do
    figure[offscreen_$key]=$value
done < <(measure_windows offscreen)

if command -v sqlite3 >/dev/null; then
    figure[sqlite]=$(measure sqlite3 -batch -init /dev/null "$db" ".read '$tmp/startup.sql'")
else
    figure[sqlite]="n/a (sqlite3 is not installed: apt-get install sqlite3)"
fi

if command -v xvfb-run >/dev/null && command -v xauth >/dev/null; then
    while read -r key value; do
        figure[xcb_$key]=$value
    done < <(xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$BASH" "${BASH_SOURCE[0]}" --windows-only "$tmp" xcb 2>/dev/null || true)
fi

# Sums two "median min" figures; n/a when either is.
add() {
    if [[ $1 == n/a* || $2 == n/a* || -z $1 || -z $2 ]]; then
        echo "n/a"
    else
        awk -v a="$1" -v b="$2" 'BEGIN {
            split(a, x, " "); split(b, y, " "); printf "%.1f %.1f\n", x[1] + y[1], x[2] + y[2] }'
    fi
}

row() {
    local label=$1 value=${2:-n/a (not run)}
    if [[ $value == n/a* ]]; then
        printf '  %-52s %10s %10s  %s\n' "$label" n/a n/a "${value#n/a}"
    else
        printf '  %-52s %10s %10s\n' "$label" ${value}
    fi
}

goal() {
    local label=$1 start=$2 floor=$3
    printf 'goal: start-up ≤ 1.5 × (bare window + sqlite3 queries)%s: ' "$label"
    if [[ $start == n/a* || $floor == n/a* || -z $start || -z $floor ]]; then
        echo "n/a"
    else
        awk -v s="$start" -v f="$floor" 'BEGIN {
            split(s, x, " "); split(f, y, " "); r = x[1] / y[1]
            printf "ratio %.2f (%s)\n", r, r <= 1.5 ? "met" : "not met" }'
    fi
}

echo "Start-up: $contacts contacts, $places meeting places ($(du -k "$db" | cut -f1) KiB);" \
    "$runs runs per row after one warm-up; milliseconds, process start to exit"
printf '  %-52s %10s %10s\n' "" median min
row "pipora, main window shown, list filled (offscreen)" "${figure[offscreen_pipora]:-}"
row "bare Qt window (offscreen)" "${figure[offscreen_bare]:-}"
row "sqlite3 shell, the start-up queries" "${figure[sqlite]}"
floor_offscreen=$(add "${figure[offscreen_bare]:-n/a}" "${figure[sqlite]}")
row "bare window + sqlite3 queries (offscreen)" "$floor_offscreen"
if [[ -n ${figure[xcb_pipora]:-} ]]; then
    row "pipora (Xvfb)" "${figure[xcb_pipora]}"
    row "bare Qt window (Xvfb)" "${figure[xcb_bare]:-}"
    floor_xcb=$(add "${figure[xcb_bare]:-n/a}" "${figure[sqlite]}")
    row "bare window + sqlite3 queries (Xvfb)" "$floor_xcb"
fi
echo
goal " (offscreen)" "${figure[offscreen_pipora]:-n/a}" "$floor_offscreen"
if [[ -n ${figure[xcb_pipora]:-} ]]; then
    goal " (Xvfb)" "${figure[xcb_pipora]}" "$floor_xcb"
fi
