#!/usr/bin/env bash
# Showing a card with three 6000 x 4000 JPEG photos, beside djpeg decoding the same three
# files at 1/8 scale (libjpeg-turbo's own tool). bench/card times each showing inside its
# process; a djpeg sample is its three processes, from the first start to the last exit. They
# run in rounds, one card process and as many djpeg samples in turn, so that a busy machine
# weighs on both alike. Prints a table of figures; asserts nothing.
#   bench/card.sh [BUILD_DIR]
# RUNS (default 11) sets the number of timed rounds, PER_ROUND (default 3) the timed showings
# and djpeg samples in each; one untimed round comes first, and each card process starts with
# one untimed showing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=${1:-$here/../build}
runs=${RUNS:-11}
per_round=${PER_ROUND:-3}

need djpeg libjpeg-turbo-progs
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-card.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
samples=$tmp/samples
mkdir "$samples"
cp "$build"/program/*.ico "$tmp/"
"$build/tools/make_empty_db" "$tmp/Memora.mdb"
for i in 1 2 3; do
    "$build/bench/make_photo" "$tmp/photo$i.jpg" 6000 4000 "$i"
done

djpeg_three() {
    djpeg -scale 1/8 -outfile /dev/null "$tmp/photo1.jpg" &&
        djpeg -scale 1/8 -outfile /dev/null "$tmp/photo2.jpg" &&
        djpeg -scale 1/8 -outfile /dev/null "$tmp/photo3.jpg"
}

command -v djpeg >/dev/null ||
    mark_failed djpeg "djpeg is not installed: apt-get install libjpeg-turbo-progs"
for ((i = 0; i <= runs; i++)); do
    keep=$((i > 0))
    time_inside card $keep env QT_QPA_PLATFORM=offscreen "$build/bench/card" "$tmp" \
        "$tmp/photo1.jpg" "$tmp/photo2.jpg" "$tmp/photo3.jpg" "$per_round"
    for ((j = 0; j < per_round; j++)); do
        time_process djpeg $keep djpeg_three
    done
done

echo "Card with three 6000 x 4000 JPEG photos ($(du -k "$tmp/photo1.jpg" | cut -f1) KiB each)."
echo "$runs rounds after one warm-up round, each one card process ($per_round showings) and" \
    "$per_round djpeg samples in turn; milliseconds."
table_head
row "pipora: the card shown with its photos (offscreen, own clock)" card
row "djpeg -scale 1/8: the three files (3 processes, starts included)" djpeg
echo
goal "card" card djpeg 1.5 "djpeg"
