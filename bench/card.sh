#!/usr/bin/env bash
# Showing a card with three 6000 x 4000 JPEG photos, beside djpeg decoding the same three
# files at 1/8 scale (libjpeg-turbo's own tool), in one run.
#   bench/card.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}

if ! command -v djpeg >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
    apt-get install -y -qq libjpeg-turbo-progs >/dev/null || true
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-card.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$build"/program/*.ico "$tmp/"
"$build/tools/make_empty_db" "$tmp/Memora.mdb"
for i in 1 2 3; do
    "$build/bench/make_photo" "$tmp/photo$i.jpg" 6000 4000 "$i"
done

read -r median fastest < <(QT_QPA_PLATFORM=offscreen "$build/bench/card" "$tmp" \
    "$tmp/photo1.jpg" "$tmp/photo2.jpg" "$tmp/photo3.jpg" 7)

if command -v djpeg >/dev/null; then
    runs=()
    for _ in 1 2 3 4 5 6 7; do
        start=$(date +%s%N)
        for i in 1 2 3; do djpeg -scale 1/8 -outfile /dev/null "$tmp/photo$i.jpg"; done
        end=$(date +%s%N)
        runs+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')")
    done
    dmed=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 4p)
    dmin=$(printf '%s\n' "${runs[@]}" | sort -n | head -1)
else
    dmed="n/a"; dmin="n/a"
fi

printf 'Card with three 6000 x 4000 JPEG photos; milliseconds, 7 runs\n'
printf '  %-50s %10s %10s\n' "" median min
printf '  %-50s %10s %10s\n' "pipora, card shown (offscreen)" "$median" "$fastest"
printf '  %-50s %10s %10s\n' "djpeg -scale 1/8, the three files" "$dmed" "$dmin"
if [ "$dmed" != "n/a" ]; then
    awk -v a="$median" -v b="$dmed" 'BEGIN { r = a / b; printf "goal: card ≤ 1.5 × djpeg: ratio %.2f (%s)\n", r, (r <= 1.5 ? "met" : "not met") }'
fi
