#!/usr/bin/env bash
# Reading and writing vCard files of many people, ours beside the parser and writer of
# Evolution's contacts library (EVCard, libebook-contacts-1.2) in the same run. Reading: one
# file of 10,000 vCard 3.0 cards made by `bench/vcard generate` (Japanese names and their
# readings, phone numbers with their types, e-mail, address, birthday, note, categories, a JPEG
# photo on every tenth card; CRLF, folded at 75 octets), parsed from memory by VCard::read and
# by EVCard, one card an EVCard, every value looked at and the photos decoded. Writing: 32,767
# of the same people as vCard 3.0, by VCard::write from cards made as an export makes them and
# by e_vcard_to_string from EVCards holding the same attributes, into one buffer each.
# python3-vobject reads the file once, for scale, when it is installed.
# Everything is timed inside its process around the parse or the write alone (the file already
# in memory, the cards already made; freeing the result not timed), in processor time (user and
# system) rather than wall time, so that other work on the machine weighs less; the processes
# run in rounds, one of each side in turn, so that a busy machine weighs on both alike.
# Prints a table of figures; asserts nothing.
#   bench/vcard.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, PER_ROUND (default 3) the timed parses or
# writes each process gives; one untimed round comes first, and each process starts with one
# untimed parse or write. VOBJECT_RUNS (default 1, 0 for none) sets the vobject runs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
per_round=${PER_ROUND:-3}
vobject_runs=${VOBJECT_RUNS:-1}
read_cards=10000
written_people=32767

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-vcard.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"
"$build/bench/vcard" generate "$tmp/read.vcf" "$read_cards"
# The reference makes its EVCards from the same people written as a file.
"$build/bench/vcard" generate "$tmp/write.vcf" "$written_people"

# The empty book the import fills, copied afresh for every timed import.
"$build/tools/make_empty_db" "$tmp/empty.mdb"

reference=$build/bench/vcard_reference
if [[ ! -x $reference ]]; then
    for side in ref-read ref-write; do
        mark_failed "$side" "not built: apt-get install libebook-contacts1.2-dev, configure again"
    done
fi
# Debian's python3, where python3-vobject is installed, whatever python3 comes first in PATH.
python=/usr/bin/python3
if ((vobject_runs < 1)); then
    mark_failed vobject "not run (VOBJECT_RUNS=0)"
elif ! "$python" -c 'import vobject' 2>/dev/null; then
    mark_failed vobject "python3-vobject is not installed: apt-get install python3-vobject"
fi

# One process of one side: keeps its "ms" figures in its own file and what it says it read or
# wrote (the other lines) in $tmp/NAME.out.
run_side() {
    local name=$1 out
    shift
    out=$("$@") || return
    grep -v '^ms ' <<<"$out" >"$tmp/$name.out"
    sed -n 's/^ms //p' <<<"$out" | tr ' ' '\n'
}

# vobject parses the file, every property's value looked at; processor milliseconds, as ours.
vobject_read() {
    "$python" - "$1" <<'EOF'
import sys, time, vobject
text = open(sys.argv[1], encoding="utf-8").read()
start = time.process_time()
values = 0
for card in vobject.readComponents(text):
    for child in card.getChildren():
        values += child.value is not None
print("%.3f" % ((time.process_time() - start) * 1000))
EOF
}

for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    time_inside read $keep run_side read "$build/bench/vcard" read "$tmp/read.vcf" "$per_round"
    time_inside ref-read $keep run_side ref-read "$reference" read "$tmp/read.vcf" "$per_round"
    if ((keep && i <= vobject_runs)); then
        time_inside vobject 1 vobject_read "$tmp/read.vcf"
    fi
    time_inside write $keep run_side write "$build/bench/vcard" write "$written_people" "$per_round"
    time_inside ref-write $keep run_side ref-write "$reference" write "$tmp/write.vcf" "$per_round"
    time_inside import $keep run_side import "$build/bench/vcard" import "$tmp/read.vcf" \
        "$tmp/empty.mdb" "$per_round"
    time_inside people $keep run_side people "$build/bench/vcard" people "$tmp/read.vcf" \
        "$per_round"
    time_inside read-wall $keep run_side read-wall "$build/bench/vcard" read-wall "$tmp/read.vcf" \
        "$per_round"
done

# said SIDE WHAT: what the side's last process said it read or wrote, or "?".
said() {
    local v
    v=$(sed -n "s/^$2 //p" "$tmp/$1.out" 2>/dev/null | tail -1)
    echo "${v:-?}"
}
mib() { awk -v b="$1" 'BEGIN { if (b ~ /^[0-9]+$/) printf "%.1f", b / 1048576; else printf "?" }'; }
echo "Reading $read_cards vCard 3.0 cards ($(mib "$(stat -c %s "$tmp/read.vcf")") MiB, a photo on" \
    "every tenth) from memory. Ours read $(said read cards) cards, $(said read properties)" \
    "properties, $(said read problems) problems; EVCard $(said ref-read cards) cards," \
    "$(said ref-read properties) properties (VERSION not counted)."
echo "Writing $written_people people as vCard 3.0 into one buffer: ours" \
    "$(mib "$(said write bytes)") MiB, EVCard's $(mib "$(said ref-write bytes)") MiB (it folds" \
    "at 75 characters, not octets)."
echo "$runs rounds after one warm-up round, each one process of every side in turn" \
    "($per_round timed parses or writes each); processor milliseconds inside the process."
table_head
row "pipora: VCard::read, the whole file" read
row "EVCard: split into cards, each parsed, every value looked at" ref-read
row "python3-vobject: readComponents, every value looked at (for scale)" vobject
row "pipora: VCard::write(cards, \"3.0\")" write
row "EVCard: e_vcard_to_string(EVC_FORMAT_VCARD_30) of each card" ref-write
echo
goal "reading" read ref-read 1 "EVCard"
goal "writing" write ref-write 1 "EVCard"
echo
echo "Importing the same $read_cards cards into an empty book as the import window stores them" \
    "(read, made people and fitted to the fields, stored in one transaction with its commit;" \
    "$(said import people) people stored), beside reading the file into the same people" \
    "without the database, and beside the parse alone; wall milliseconds."
table_head
row "pipora: import into the database, one transaction" import
row "pipora: the file read into people (VCard::read, PersonVCard::fromCards)" people
row "pipora: VCard::read alone" read-wall
echo
goal "importing" import people 1.5 "reading the file into people"
goal "importing" import read-wall 1.5 "the parse alone"
