#!/usr/bin/env bash
# Checks the Debian package as a user's machine would meet it: its file list, what it depends
# on, the distribution's own checkers on its desktop entry, its AppStream file and the package
# itself (lintian: no error), and the packaged program started offscreen with no data folder
# yet, which must create that folder with the empty database and nothing else of its own.
#   tests/package/check_package.sh PACKAGE.deb
set -euo pipefail
deb=$1
status=0
fail() {
    echo "FAIL  $*"
    status=1
}
pass() { echo "PASS  $*"; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The file list, folders left out.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/files"
cat >"$tmp/expected" <<'LIST'
usr/bin/pipora
usr/share/applications/org.pipora.Pipora.desktop
usr/share/doc/pipora/changelog.gz
usr/share/doc/pipora/copyright
usr/share/icons/hicolor/128x128/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/16x16/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/22x22/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/24x24/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/256x256/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/32x32/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/48x48/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/64x64/apps/org.pipora.Pipora.png
usr/share/icons/hicolor/scalable/apps/org.pipora.Pipora.svg
usr/share/metainfo/org.pipora.Pipora.metainfo.xml
usr/share/pipora/Memora.mdb
usr/share/pipora/Misc26.ico
usr/share/pipora/Misc27.ico
usr/share/pipora/Misc28.ico
usr/share/pipora/Secur02a.ico
usr/share/pipora/Secur02b.ico
LIST
if diff -u "$tmp/expected" "$tmp/files"; then
    pass "the package holds exactly the program's files"
else
    fail "the package's files differ from the list above (- expected, + packaged)"
fi

# Dependencies: the linked libraries found by shlibdeps, and what is loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "      Depends: $depends"
echo "      Recommends: $recommends"
missing=()
for need in libqt6core6 libqt6widgets6 libqt6sql6 libsqlite3-0 libsodium23 libmecab2 \
    libqt6sql6-sqlite qt6-translations-l10n fonts-noto-cjk; do
    [[ ", $depends," == *", $need"[\ ,]* ]] || missing+=("$need")
done
if ((${#missing[@]} == 0)) && [[ $recommends == *mecab-naist-jdic* && $recommends == *enamdict* ]]; then
    pass "it depends on the libraries it links and the plug-in, translations and fonts it loads"
else
    fail "Depends lacks ${missing[*]:-nothing} or Recommends lacks the dictionaries"
fi

dpkg-deb -x "$deb" "$tmp/root"
if desktop-file-validate "$tmp/root/usr/share/applications/org.pipora.Pipora.desktop"; then
    pass "desktop-file-validate accepts the desktop entry"
else
    fail "desktop-file-validate rejects the desktop entry"
fi
if appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/org.pipora.Pipora.metainfo.xml"; then
    pass "appstreamcli accepts the metainfo file"
else
    fail "appstreamcli rejects the metainfo file"
fi
if lintian --no-tag-display-limit --fail-on error "$deb"; then
    pass "lintian reports no error"
else
    fail "lintian reports errors (above)"
fi

# The packaged program's first start, as the desktop starts it from its entry's Exec line
# (the installed bin folder on the PATH): no data folder yet, Qt's words in Japanese whatever
# the locale (LANG=C).
home=$tmp/home
mkdir -p "$home"
exec_line=$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/org.pipora.Pipora.desktop")
read -r -a command <<<"${exec_line//%[fFuUik]/}"
if HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME= XDG_RUNTIME_DIR=$tmp/run \
    PATH="$tmp/root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen PIPORA_EXIT_WHEN_SHOWN=1 LANG=C \
    timeout 120 "${command[@]}"; then
    pass "the packaged program starts from its desktop entry's command ($exec_line)"
else
    fail "the packaged program did not start from its desktop entry's command ($exec_line)"
fi
(cd "$home" && find . -mindepth 1 | sort) >"$tmp/made"
cat >"$tmp/expected-made" <<'LIST'
./.config
./.config/PP.ini
./.local
./.local/share
./.local/share/pipora
./.local/share/pipora/Memora.mdb
LIST
if diff -u "$tmp/expected-made" "$tmp/made"; then
    pass "the first start made the data folder with the empty database, and the settings"
else
    fail "the first start made other files than the data folder, its database and the settings"
fi
mode=$(stat -c %a "$home/.local/share/pipora" 2>/dev/null || echo none)
if [[ $mode == 700 ]]; then
    pass "the data folder is its owner's alone (0700)"
else
    fail "the data folder's mode is $mode, not 700"
fi
if cmp -s "$home/.local/share/pipora/Memora.mdb" "$tmp/root/usr/share/pipora/Memora.mdb"; then
    pass "the data folder's database is the shipped empty one"
else
    fail "the data folder's database is not the shipped empty one"
fi
exit "$status"
