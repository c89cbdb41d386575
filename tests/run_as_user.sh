#!/usr/bin/env bash
# Runs test programs once more as an ordinary user: root reads and writes every file, so only
# such a run shows what the program does with files and folders it may not read or write. The
# programs and what they read (the fixtures, the leak suppressions) are copied into a folder of
# the user's own, so that the checkout need not be open to that user.
#   run_as_user.sh USER TESTS_BUILD_DIR TESTS_SOURCE_DIR TEST...
set -euo pipefail
user=$1 bin=$2 src=$3
shift 3

work=$(mktemp -d "${TMPDIR:-/tmp}/pipora-as-user.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$src/fixtures" "$src/lsan.supp" "$work/"
for test in "$@"; do
    cp "$bin/$test" "$work/"
done
chown -R "$user" "$work"
chmod 700 "$work"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"

cd "$work"
status=0
for test in "$@"; do
    echo "== $test, as $user"
    if ! runuser -u "$user" -- env HOME="$work" TMPDIR="$work" "$work/$test"; then
        echo "FAILED: $test, as $user"
        status=1
    fi
done
exit "$status"
