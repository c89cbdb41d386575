# shellcheck shell=bash
# Shared by the bench scripts (sourced, not run): where samples go, how a run is timed, and how
# a table row and a goal line are printed, so that every bench reports the same figures the
# same way: the number of runs, the median, the fastest and the slowest run of each side, and
# the ratio of the medians beside its goal.
#
# Samples are milliseconds (or the unit a table names, such as MiB), one per line, in
# "$samples/NAME". A side whose run failed has a file "$samples/NAME.na" with the reason
# instead, and is shown as n/a with it.

samples=${samples:-}

# Microseconds since the epoch, in REPLY, without starting a process: a fork would cost as much
# as some of what is timed. The separator of EPOCHREALTIME follows the locale; drop it.
now_us() { REPLY=${EPOCHREALTIME//[^0-9]/}; }

failed() { [[ -e $samples/$1.na ]]; }

# mark_failed NAME REASON: the side NAME is n/a from now on; the first reason stays.
mark_failed() {
    failed "$1" || printf '%s\n' "$2" >"$samples/$1.na"
}

# add_samples NAME MS...: records samples of the side NAME.
add_samples() {
    local name=$1
    shift
    (($#)) && printf '%s\n' "$@" >>"$samples/$name"
    return 0
}

# time_process NAME KEEP COMMAND...: runs COMMAND once as a whole process (or a shell function)
# with its output thrown away and records, when KEEP is 1, its time from start to exit. A run
# that fails marks NAME failed; wrapped in `timeout`, exit 124 reads as a hang.
time_process() {
    local name=$1 keep=$2 t0 rc=0
    shift 2
    failed "$name" && return 0
    now_us && t0=$REPLY
    "$@" >/dev/null 2>"$samples/stderr" || rc=$?
    now_us
    if ((rc == 124)); then
        mark_failed "$name" "still running after ${limit:-?} s"
    elif ((rc != 0)); then
        mark_failed "$name" "exit status $rc: $(head -c 160 "$samples/stderr" | tr '\n' ' ')"
    elif ((keep)); then
        add_samples "$name" "$(awk -v us=$((REPLY - t0)) 'BEGIN { printf "%.3f", us / 1000 }')"
    fi
}

# time_inside NAME KEEP COMMAND...: runs COMMAND, which times itself and prints milliseconds
# (numbers only, one or more), and records them when KEEP is 1.
time_inside() {
    local name=$1 keep=$2 rc=0 out
    shift 2
    failed "$name" && return 0
    out=$("$@" 2>"$samples/stderr") || rc=$?
    if ((rc != 0)); then
        mark_failed "$name" "exit status $rc: $(head -c 160 "$samples/stderr" | tr '\n' ' ')"
    elif ((keep)); then
        # shellcheck disable=SC2086
        add_samples "$name" $out
    fi
}

# shell_queries DATABASE QUERY: one sqlite3 shell runs QUERY PER_ROUND + 1 times (per_round of
# the calling bench), each timed by .timer (in steps of 1 ms) with its output thrown away, the
# first not kept. Prints the milliseconds of the others.
shell_queries() {
    local i
    {
        printf '.timer on\n.output /dev/null\n'
        for ((i = 0; i <= per_round; i++)); do printf '%s\n' "$2"; done
    } | sqlite3 -batch -init /dev/null "$1" 2>&1 |
        sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | tail -n +2 |
        awk '{ printf "%.3f\n", $1 * 1000 }'
}

# add_per_run SUM A B: the run-by-run sums of two sides measured in turn, as the side SUM.
add_per_run() {
    if failed "$2" || failed "$3"; then
        mark_failed "$1" "$(cat "$samples/$2.na" "$samples/$3.na" 2>/dev/null | head -1)"
    else
        paste -d ' ' "$samples/$2" "$samples/$3" | awk '{ printf "%.3f\n", $1 + $2 }' >"$samples/$1"
    fi
}

# add_constant SUM NAME VALUE: every sample of the side NAME plus VALUE, as the side SUM.
add_constant() {
    if failed "$2"; then
        mark_failed "$1" "$(cat "$samples/$2.na")"
    elif [[ -s $samples/$2 ]]; then
        awk -v c="$3" '{ printf "%.3f\n", $1 + c }' "$samples/$2" >"$samples/$1"
    fi
}

# stats NAME: "runs median min max" of the side NAME, in the unit of its samples, or "n/a" and
# the reason.
stats() {
    if failed "$1"; then
        echo "n/a $(cat "$samples/$1.na")"
    elif [[ ! -s $samples/$1 ]]; then
        echo "n/a not run"
    else
        sort -g "$samples/$1" | awk '
            { v[NR] = $1 }
            END {
                median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "%d %.1f %.1f %.1f\n", NR, median, v[1], v[NR]
            }'
    fi
}

# median NAME: the median of the side NAME, unrounded, or "n/a".
median() {
    if failed "$1" || [[ ! -s $samples/$1 ]]; then
        echo n/a
    else
        sort -g "$samples/$1" | awk '
            { v[NR] = $1 }
            END { printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    fi
}

label_width=70

table_head() {
    printf "  %-${label_width}s %5s %9s %9s %9s\n" "" runs median min max
}

# row LABEL NAME: one line of the table for the side NAME.
row() {
    local label=$1 s
    s=$(stats "$2")
    if [[ $s == n/a* ]]; then
        printf "  %-${label_width}s %5s %9s %9s %9s  %s\n" "$label" - n/a n/a n/a "${s#n/a }"
    else
        # shellcheck disable=SC2086
        printf "  %-${label_width}s %5s %9s %9s %9s\n" "$label" $s
    fi
}

# goal TEXT NAME REFERENCE LIMIT REFERENCE_TEXT [UNIT]: the ratio of the medians of NAME and
# REFERENCE against the goal "TEXT ≤ LIMIT × REFERENCE_TEXT", met or not met; n/a when either
# side is. UNIT, of the samples, defaults to ms.
goal() {
    local text=$1 unit=${6:-ms} a b
    a=$(median "$2")
    b=$(median "$3")
    if [[ $a == n/a || $b == n/a ]]; then
        printf 'goal: %s ≤ %s × %s: n/a\n' "$text" "$4" "$5"
    else
        awk -v a="$a" -v b="$b" -v limit="$4" -v text="$text" -v ref="$5" -v unit="$unit" 'BEGIN {
            r = a / b
            printf "goal: %s ≤ %s × %s: ratio of medians %.2f (%.1f / %.1f %s), %s\n",
                text, limit, ref, r, a, b, unit, (r <= limit ? "met" : "not met") }'
    fi
}

# slope NAME X...: the least-squares line through the points (X, median of the side NAME-X),
# for medians in milliseconds: its slope in microseconds per unit of X, or "n/a" and the reason.
slope() {
    local name=$1 x m points=()
    shift
    for x; do
        m=$(median "$name-$x")
        if [[ $m == n/a ]]; then
            echo "n/a no median at $x"
            return 0
        fi
        points+=("$x $m")
    done
    printf '%s\n' "${points[@]}" | awk '
        { n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
        END {
            d = n * sxx - sx * sx
            if (n < 2 || d == 0)
                print "n/a fewer than two sizes"
            else
                printf "%.4f\n", (n * sxy - sx * sy) / d * 1000
        }'
}

# slope_goal TEXT NAME REFERENCE LIMIT REFERENCE_TEXT UNIT X...: the ratio of the slopes of
# NAME and REFERENCE over the sizes X against the goal "TEXT ≤ LIMIT × REFERENCE_TEXT", met
# or not met. A reference that does not grow leaves no ratio to speak of: n/a, with its slope.
slope_goal() {
    local text=$1 name=$2 reference=$3 limit=$4 ref=$5 unit=$6 a b
    shift 6
    a=$(slope "$name" "$@")
    b=$(slope "$reference" "$@")
    if [[ $a == n/a* || $b == n/a* ]]; then
        printf 'goal: %s ≤ %s × %s: n/a\n' "$text" "$limit" "$ref"
    else
        awk -v a="$a" -v b="$b" -v limit="$limit" -v text="$text" -v ref="$ref" -v unit="$unit" '
            BEGIN {
                if (b <= 0) {
                    printf "goal: %s ≤ %s × %s: n/a, the reference does not grow (%.3f %s)\n",
                        text, limit, ref, b, unit
                    exit
                }
                r = a / b
                printf "goal: %s ≤ %s × %s: ratio of slopes %.2f (%.3f / %.3f %s), %s\n",
                    text, limit, ref, r, a, b, unit, (r <= limit ? "met" : "not met")
            }'
    fi
}

# ratio TEXT NAME REFERENCE: the ratio of the medians, for scale, without a goal.
ratio() {
    local a b
    a=$(median "$2")
    b=$(median "$3")
    if [[ $a == n/a || $b == n/a ]]; then
        printf '  %s: n/a\n' "$1"
    else
        awk -v a="$a" -v b="$b" -v text="$1" 'BEGIN { printf "  %s: %.2f\n", text, a / b }'
    fi
}

# Installs a Debian package when a command is missing, if we are root and have apt-get.
need() {
    local command=$1 package=$2
    if ! command -v "$command" >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
        apt-get install -y -qq "$package" >/dev/null 2>&1 || true
    fi
}
