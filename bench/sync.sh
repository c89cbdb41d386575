#!/usr/bin/env bash
# A two-way sync of 2,000 people with a CardDAV server, `pipora --sync` beside vdirsyncer, both
# against the same Radicale started here (127.0.0.1, a temporary storage folder, a bcrypt
# htpasswd user; address books made with an extended MKCOL). The book: `make_sample_data
# --contacts 2000` (Japanese names and their readings, phones, mail, addresses, no photos).
#   1. Uploading: pipora syncs the 2,000 into an empty address book, from a portable copy (the
#      executable in a folder of its own with the book beside it, the account in PP.ini under
#      XDG_CONFIG_HOME, the password from a file); vdirsyncer syncs the same 2,000 cards (the
#      .vcf files it downloaded in step 2) into another empty address book.
#   2. Downloading: pipora syncs that address book into the empty book the program ships;
#      vdirsyncer syncs it into an empty folder.
#   3. One change: one person of the downloaded book changed here through the book's own store
#      (bench/sync_change), or one card changed on the server (curl PUT with If-Match), and
#      pipora syncs; beside one PROPFIND (Depth: 1) of every card's ETag by curl, what a client
#      that compares ETags pays before it knows what changed.
#   4. The HTTP exchange of two one-change syncs (one change each way) is written to a file
#      through a small logging relay put where the server was; the Authorization is masked.
# Every row is a whole client process, from its start to its exit: wall time by the shell's
# clock, processor time (user + system of the client and anything it waited for) by GNU time.
# The requests each client made, and Radicale's own time in them, are read from Radicale's log.
# Prints tables of figures; asserts nothing.
#   bench/sync.sh [BUILD_DIR]
# RUNS (default 1) sets the rounds of steps 1 and 2: each round syncs into address books,
# books and folders made empty for it, so none is a warm-up; a transfer takes minutes, since
# Radicale stores one card a request. CHANGE_RUNS (default 5) sets the timed rounds of step 3,
# after one untimed round. CAPTURE names the file of step 4 (default BUILD_DIR/bench/
# sync-exchange.txt).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/lib.sh
. "$here/lib.sh"
build=$(cd "${1:-$here/../build}" && pwd)
runs=${RUNS:-1}
change_runs=${CHANGE_RUNS:-5}
capture=${CAPTURE:-$build/bench/sync-exchange.txt}
people=${PEOPLE:-2000}
limit=900 # seconds before a client counts as hung
user=anna
password=kagi-2468

need curl curl
need radicale radicale
need htpasswd apache2-utils
need vdirsyncer vdirsyncer
need /usr/bin/time time
for tool in curl radicale htpasswd /usr/bin/time /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "not run: $tool is not installed (Debian packages curl, radicale, apache2-utils," \
            "time, python3)"
        exit 1
    fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pipora-sync.XXXXXX")
radicale_pid=
relay_pid=
cleanup() {
    stop_relay
    stop_radicale
    rm -rf "$tmp"
}
trap cleanup EXIT
samples=$tmp/samples
mkdir "$samples"
log=$tmp/radicale.log
: >"$log"

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_radicale PORT: Radicale on 127.0.0.1:PORT over the storage folder of this run, every
# request and its time written to $log. Waits until it answers.
start_radicale() {
    local port=$1 i
    cat >"$tmp/radicale.conf" <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $tmp/users
htpasswd_encryption = bcrypt
delay = 0
[storage]
filesystem_folder = $tmp/storage
[web]
type = none
[logging]
level = info
EOF
    radicale --config "$tmp/radicale.conf" >/dev/null 2>>"$log" &
    radicale_pid=$!
    for ((i = 0; i < 300; i++)); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && return 0
        if ! kill -0 "$radicale_pid" 2>/dev/null; then
            echo "radicale ended: $(tail -n 3 "$log")" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "radicale does not answer on port $port" >&2
    return 1
}

stop_radicale() {
    if [[ -n $radicale_pid ]]; then
        kill "$radicale_pid" 2>/dev/null || true
        wait "$radicale_pid" 2>/dev/null || true
        radicale_pid=
    fi
}

stop_relay() {
    if [[ -n $relay_pid ]]; then
        kill "$relay_pid" 2>/dev/null || true
        wait "$relay_pid" 2>/dev/null || true
        relay_pid=
    fi
}

htpasswd -Bbc "$tmp/users" "$user" "$password" 2>/dev/null
port=$(free_port)
# Where the program and vdirsyncer find the server; `direct` is where curl reaches Radicale
# itself, which differs only while the relay of step 4 stands in between.
server=http://127.0.0.1:$port
direct=$server
start_radicale "$port"

dav() { curl -s -u "$user:$password" "$@"; }

# make_book NAME: an empty address book /anna/NAME/.
make_book() {
    local status
    status=$(dav -o /dev/null -w '%{http_code}' -X MKCOL \
        -H 'Content-Type: application/xml; charset=utf-8' \
        --data '<?xml version="1.0" encoding="utf-8"?><d:mkcol xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:set><d:prop><d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>'"$1"'</d:displayname></d:prop></d:set></d:mkcol>' \
        "$direct/$user/$1/")
    if [[ $status != 201 ]]; then
        echo "MKCOL of $1 answered $status" >&2
        return 1
    fi
}

etag_query='<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>'
# propfind URL FILE: the command line, in `cmd`, of a PROPFIND of every card's ETag, as a
# client comparing ETags asks for them, the answer written to FILE.
propfind() {
    cmd=(curl -s --fail -u "$user:$password" -o "$2" -X PROPFIND -H 'Depth: 1'
        -H 'Content-Type: application/xml; charset=utf-8' --data "$etag_query" "$1")
}

printf '%s\n' "$password" >"$tmp/password"
chmod 600 "$tmp/password"

# settings DIR BOOK: the account in DIR/PP.ini, as the account window writes it.
settings() {
    mkdir -p "$1"
    cat >"$1/PP.ini" <<EOF
[Sync]
Server=$server/
User=$user
Book=$server/$user/$2/
BookName=$2
Sex=1
Place=
Minutes=0
AtStart=0
Fingerprint=
EOF
}

# portable DIR BOOK_FILE: the program in DIR with a copy of BOOK_FILE beside it.
portable() {
    rm -rf "$1"
    mkdir -p "$1"
    cp "$build/program/pipora" "$1/"
    cp "$2" "$1/Memora.mdb"
}

# pipora_sync DIR CONFIG: the command line, in `cmd`, of one `pipora --sync` of the portable
# copy in DIR with the settings in CONFIG, without a desktop session (the password comes from
# the file). run_client runs it.
pipora_sync() {
    cmd=(env -u DBUS_SESSION_BUS_ADDRESS "XDG_CONFIG_HOME=$2" "$1/pipora" --sync
        --password-file "$tmp/password")
}

# vdir_config FILE STATUS FOLDER BOOK: a vdirsyncer pair "bench" of a folder of .vcf files and
# an address book, its status in a folder of its own.
vdir_config() {
    mkdir -p "$2" "$3"
    cat >"$1" <<EOF
[general]
status_path = "$2/"

[pair bench]
a = "folder"
b = "server"
collections = null

[storage folder]
type = "filesystem"
path = "$3/"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "$server/$user/$4/"
username = "$user"
password = "$password"
EOF
}

# run_client NAME KEEP COMMAND...: one client process. Its wall milliseconds are kept as the
# side NAME and its processor milliseconds as NAME-cpu when KEEP is 1; what it printed goes
# to $tmp/NAME.out and .err, Radicale's log of its requests to $tmp/NAME.log.
run_client() {
    local name=$1 keep=$2 before t0 rc=0 why
    shift 2
    before=$(wc -l <"$log")
    now_us && t0=$REPLY
    timeout -k 5 "$limit" /usr/bin/time -o "$tmp/time" -f '%U %S' "$@" \
        >"$tmp/$name.out" 2>"$tmp/$name.err" </dev/null || rc=$?
    now_us
    tail -n +"$((before + 1))" "$log" >"$tmp/$name.log"
    if ((rc == 124)); then
        why="still running after $limit s"
    elif ((rc != 0)); then
        why="exit status $rc: $(head -c 240 "$tmp/$name.err" | tr '\n' ' ')"
    fi
    if ((rc != 0)); then
        mark_failed "$name" "$why"
        mark_failed "$name-cpu" "$why"
    elif ((keep)); then
        add_samples "$name" "$(awk -v us=$((REPLY - t0)) 'BEGIN { printf "%.3f", us / 1000 }')"
        add_samples "$name-cpu" "$(tail -n 1 "$tmp/time" | awk '{ printf "%.3f", ($1 + $2) * 1000 }')"
    fi
    return 0
}

# requests NAME: the requests Radicale logged during the side's last run, by method, and its
# own time in them.
requests() {
    local methods
    methods=$(sed -n 's/.*\] \[INFO\] \([A-Z]*\) request for .*/\1/p' "$tmp/$1.log" |
        sort | uniq -c | awk '{ printf "%s%s %d", (NR > 1 ? ", " : ""), $2, $1 }')
    awk -v methods="$methods" '
        / request for / { n++ }
        / response status for / && match($0, / in [0-9.]+ seconds/) {
            s += substr($0, RSTART + 4, RLENGTH - 12)
        }
        END {
            printf "%d request%s (%s), Radicale'"'"'s time in them %.2f s\n", n, (n == 1 ? "" : "s"),
                methods, s
        }' \
        "$tmp/$1.log"
}
request_count() { grep -c ' request for ' "$tmp/$1.log" || true; }

# output NAME: what the side's last run printed, one line after the other.
output() { tr '\n' ' ' <"$tmp/$1.out" | sed 's/ $//'; }

# check NAME DONE REASON: marks the side failed when its last run ran but did not do the job
# (DONE is 0).
check() {
    failed "$1" && return 0
    if (($2 == 0)); then
        mark_failed "$1" "$3"
        mark_failed "$1-cpu" "$3"
        rm -f "$samples/$1" "$samples/$1-cpu"
    fi
}

book=$tmp/book.mdb
"$build/tools/make_sample_data" --contacts "$people" "$book" >/dev/null
empty=$build/share/pipora/Memora.mdb
if [[ ! -f $empty ]]; then
    empty=$tmp/empty.mdb
    "$build/tools/make_empty_db" "$empty"
fi
vdirsyncer_ok=1
if ! command -v vdirsyncer >/dev/null; then
    vdirsyncer_ok=0
    for side in up-vdir down-vdir; do
        mark_failed "$side" "vdirsyncer is not installed: apt-get install vdirsyncer"
        mark_failed "$side-cpu" "vdirsyncer is not installed: apt-get install vdirsyncer"
    done
fi

# Steps 1 and 2, round by round: pipora up, pipora down, vdirsyncer down, vdirsyncer up (of
# the files it has just downloaded).
for ((r = 1; r <= runs; r++)); do
    make_book "up$r"
    make_book "vup$r"

    portable "$tmp/up" "$book"
    settings "$tmp/up-config" "up$r"
    pipora_sync "$tmp/up" "$tmp/up-config"
    run_client up-pipora 1 "${cmd[@]}"
    sent=$(grep -c ' PUT request for ' "$tmp/up-pipora.log" || true)
    check up-pipora $((sent == people)) "$sent cards of $people reached the server"

    portable "$tmp/down" "$empty"
    settings "$tmp/down-config" "up$r"
    pipora_sync "$tmp/down" "$tmp/down-config"
    run_client down-pipora 1 "${cmd[@]}"
    got=$(sed -n 's/^受信: 追加 \([0-9]*\).*/\1/p' "$tmp/down-pipora.out")
    check down-pipora $((${got:-0} == people)) "received ${got:-no} people of $people"

    if ((vdirsyncer_ok)); then
        folder=$tmp/vdir-down$r
        vdir_config "$tmp/vdir-down.conf" "$tmp/vdir-down-status$r" "$folder" "up$r"
        # Once before the first sync, as vdirsyncer asks; not timed, like the program's
        # account window.
        vdirsyncer -c "$tmp/vdir-down.conf" discover bench </dev/null >/dev/null 2>&1 || true
        run_client down-vdir 1 vdirsyncer -c "$tmp/vdir-down.conf" sync bench
        files=$(find "$folder" -name '*.vcf' | wc -l)
        check down-vdir $((files == people)) "$files files of $people written"

        vdir_config "$tmp/vdir-up.conf" "$tmp/vdir-up-status$r" "$folder" "vup$r"
        vdirsyncer -c "$tmp/vdir-up.conf" discover bench </dev/null >/dev/null 2>&1 || true
        run_client up-vdir 1 vdirsyncer -c "$tmp/vdir-up.conf" sync bench
        sent=$(grep -c ' PUT request for ' "$tmp/up-vdir.log" || true)
        check up-vdir $((sent == people)) "$sent cards of $people reached the server"
    fi
done

# Step 3 on the book downloaded last. The cards changed on the server are taken from its
# listing, one after the other from the middle.
propfind "$direct/$user/up$runs/" "$tmp/listing.xml"
"${cmd[@]}" || true
propfind "$server/$user/up$runs/" /dev/null
listing=("${cmd[@]}")
pipora_sync "$tmp/down" "$tmp/down-config"
sync_down=("${cmd[@]}")
mapfile -t hrefs < <(grep -o '<href>[^<]*\.vcf</href>' "$tmp/listing.xml" | sed 's/<[^>]*>//g')

# change_there I: one card of the listing changed on the server as another client changes it:
# read with its ETag, its nickname given one more character, written back with If-Match.
change_there() {
    local href=${hrefs[$(((${#hrefs[@]} / 2 + $1) % ${#hrefs[@]}))]} etag status
    dav -D "$tmp/card.head" -o "$tmp/card.vcf" "$direct$href"
    etag=$(sed -n 's/^[Ee][Tt][Aa][Gg]: *//p' "$tmp/card.head" | tr -d '\r')
    sed -i 's/^\(NICKNAME:[^\r]*\)/\1★/' "$tmp/card.vcf"
    status=$(dav -o /dev/null -w '%{http_code}' -X PUT -H "If-Match: $etag" \
        -H 'Content-Type: text/vcard; charset=utf-8' --data-binary @"$tmp/card.vcf" "$direct$href")
    if [[ $status != 201 && $status != 204 ]]; then
        echo "PUT of $href answered $status" >&2
        return 1
    fi
}

# change_here I: one person of the downloaded book changed through the book's own store.
change_here() {
    "$build/bench/sync_change" "$tmp/down/Memora.mdb" "$((1 + 37 * $1 % people))" "同期ベンチの変更 $1"
}

: >"$tmp/change-here.counts"
: >"$tmp/change-there.counts"
if [[ ${#hrefs[@]} -lt 2 ]] || failed down-pipora; then
    for side in change-here change-there nothing propfind; do
        mark_failed "$side" "no downloaded book with the cards listed"
    done
fi
for ((i = 0; i <= change_runs; i++)); do
    keep=$((i > 0))
    if ! failed change-here; then
        if change_here "$i" >/dev/null; then
            run_client change-here $keep "${sync_down[@]}"
            if ((keep)); then
                request_count change-here >>"$tmp/change-here.counts"
            fi
        else
            mark_failed change-here "bench/sync_change failed"
        fi
    fi
    if ! failed change-there; then
        if change_there "$i"; then
            run_client change-there $keep "${sync_down[@]}"
            if ((keep)); then
                request_count change-there >>"$tmp/change-there.counts"
            fi
        else
            mark_failed change-there "the card could not be changed on the server"
        fi
    fi
    failed nothing || run_client nothing $keep "${sync_down[@]}"
    failed propfind || run_client propfind $keep "${listing[@]}"
done

# Step 4: Radicale moves to another port and the relay takes its place, so that every request
# the program makes, to whichever address it kept, passes the relay.
cat >"$tmp/relay.py" <<'EOF'
import gzip, http.client, http.server, sys, threading

listen, upstream, path, ready = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
LIMIT = 1500  # characters of a body shown
lock = threading.Lock()

def shown(body, encoding):
    if not body:
        return ""
    note = ""
    if (encoding or "").lower() == "gzip":
        body = gzip.decompress(body)
        note = "[gzip on the wire; shown unpacked]\n"
    text = body.decode("utf-8", "replace")
    if len(text) > LIMIT:
        text = text[:LIMIT] + "\n[... %d more characters]" % (len(text) - LIMIT)
    return note + text.rstrip("\r\n") + "\n"

def header_lines(items):
    out = ""
    for name, value in items:
        if name.lower() == "authorization":
            value = value.split(" ", 1)[0] + " ********"
        out += "%s: %s\n" % (name, value)
    return out

class Relay(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def relay(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        up = http.client.HTTPConnection("127.0.0.1", upstream)
        up.putrequest(self.command, self.path, skip_host=True, skip_accept_encoding=True)
        for name, value in self.headers.items():
            if name.lower() not in ("connection", "keep-alive"):
                up.putheader(name, value)
        up.endheaders(body)
        answer = up.getresponse()
        data = answer.read()
        up.close()
        with lock, open(path, "a", encoding="utf-8") as out:
            out.write(">>> %s %s %s\n" % (self.command, self.path, self.request_version))
            out.write(header_lines(self.headers.items()) + "\n")
            out.write(shown(body, self.headers.get("Content-Encoding")))
            out.write("<<< HTTP/%s %d %s\n" % ("1.1" if answer.version == 11 else "1.0",
                                                answer.status, answer.reason))
            out.write(header_lines(answer.getheaders()) + "\n")
            out.write(shown(data, answer.getheader("Content-Encoding")) + "\n")
        self.send_response_only(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() not in ("connection", "keep-alive", "transfer-encoding",
                                    "content-length"):
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

for verb in ("GET", "HEAD", "PUT", "DELETE", "PROPFIND", "REPORT", "OPTIONS", "MKCOL", "POST"):
    setattr(Relay, "do_" + verb, Relay.relay)

relay = http.server.ThreadingHTTPServer(("127.0.0.1", listen), Relay)
open(ready, "w").close()
relay.serve_forever()
EOF
captured=0
if ! failed change-here && ! failed change-there; then
    stop_radicale
    backend=$(free_port)
    direct=http://127.0.0.1:$backend
    start_radicale "$backend"
    mkdir -p "$(dirname "$capture")"
    {
        echo "# pipora --sync against Radicale $(radicale --version 2>/dev/null), $people people;"
        echo "# every request the program made and the answer, through a relay on the server's"
        echo "# address (>>> request, <<< answer; the Authorization masked; bodies cut at 1,500"
        echo "# characters)."
    } >"$capture"
    /usr/bin/python3 "$tmp/relay.py" "$port" "$backend" "$capture" "$tmp/relay.ready" \
        2>"$tmp/relay.err" &
    relay_pid=$!
    for ((i = 0; i < 100; i++)); do
        [[ -e $tmp/relay.ready ]] && break
        sleep 0.1
    done
    if [[ -e $tmp/relay.ready ]]; then
        nick=$(change_here 100)
        printf '\n## One person changed here (%s, a line added to the remarks), then pipora --sync\n\n' \
            "$nick" >>"$capture"
        run_client capture-here 0 "${sync_down[@]}"
        change_there 100
        printf '\n## One card changed on the server (its nickname), then pipora --sync\n\n' \
            >>"$capture"
        run_client capture-there 0 "${sync_down[@]}"
        captured=1
    fi
    stop_relay
fi

# --- Report -------------------------------------------------------------------------------

vdir_version=$(vdirsyncer --version 2>/dev/null | sed 's/.*version //' || true)
echo "Syncing $people people (make_sample_data: Japanese names and readings, phones, mail," \
    "addresses, no photos) with Radicale $(radicale --version 2>/dev/null) on 127.0.0.1" \
    "(one file a card, HTTP/1.0, a bcrypt login on every request), pipora beside vdirsyncer" \
    "${vdir_version:-(not installed)}. Whole client processes: wall milliseconds from start to" \
    "exit, processor milliseconds (user + system) by GNU time. $runs round(s) of steps 1 and" \
    "2, each into address books, books and folders made empty for it (no warm-up round)."
echo
echo "1. Uploading $people people into an empty address book"
table_head
row "pipora --sync, the book beside it: wall" up-pipora
row "vdirsyncer sync, a folder of the same $people cards: wall" up-vdir
row "pipora --sync: processor (user + system)" up-pipora-cpu
row "vdirsyncer sync: processor (user + system)" up-vdir-cpu
goal "uploading, wall" up-pipora up-vdir 1.1 "vdirsyncer"
goal "uploading, processor" up-pipora-cpu up-vdir-cpu 1 "vdirsyncer"
echo "  pipora said: $(output up-pipora)"
echo "  pipora, the last round: $(requests up-pipora)"
((vdirsyncer_ok)) && echo "  vdirsyncer, the last round: $(requests up-vdir)"
echo
echo "2. Downloading $people people into an empty book (the program's empty Memora.mdb) or folder"
table_head
row "pipora --sync, the shipped empty book: wall" down-pipora
row "vdirsyncer sync, an empty folder: wall" down-vdir
row "pipora --sync: processor (user + system)" down-pipora-cpu
row "vdirsyncer sync: processor (user + system)" down-vdir-cpu
goal "downloading, wall" down-pipora down-vdir 1.1 "vdirsyncer"
goal "downloading, processor" down-pipora-cpu down-vdir-cpu 1 "vdirsyncer"
echo "  pipora said: $(output down-pipora)"
[[ -s $tmp/down-pipora.err ]] && echo "  pipora's errors: $(tr '\n' ' ' <"$tmp/down-pipora.err")"
echo "  pipora, the last round: $(requests down-pipora)"
((vdirsyncer_ok)) && echo "  vdirsyncer, the last round: $(requests down-vdir)"
echo
echo "3. One change in the downloaded book of $people people: $change_runs rounds after one" \
    "untimed round, each a sync after one person changed here (bench/sync_change, through" \
    "the book's store), a sync after one card changed on the server (curl PUT, If-Match), a" \
    "sync with nothing changed, and one PROPFIND of every ETag by curl."
table_head
row "pipora --sync, one person changed here" change-here
row "pipora --sync, one card changed on the server" change-there
row "pipora --sync, nothing changed (for scale)" nothing
row "curl PROPFIND Depth: 1, getetag of the $people cards" propfind
row "pipora --sync, one person changed here: processor (for scale)" change-here-cpu
row "pipora --sync, one card changed on the server: processor (for scale)" change-there-cpu
row "curl PROPFIND: processor (for scale)" propfind-cpu
goal "one change here" change-here propfind 0.2 "PROPFIND"
goal "one change on the server" change-there propfind 0.2 "PROPFIND"

# request_goal NAME TEXT: the most requests any timed run of the side made, against 3.
request_goal() {
    local most
    most=$(sort -n "$tmp/$1.counts" | tail -n 1)
    if failed "$1" || [[ -z $most ]]; then
        printf 'goal: requests of a sync with %s ≤ 3: n/a\n' "$2"
    else
        printf 'goal: requests of a sync with %s ≤ 3: at most %d in a run (runs: %s), %s\n' \
            "$2" "$most" "$(tr '\n' ' ' <"$tmp/$1.counts" | sed 's/ $//')" \
            "$( ((most <= 3)) && echo met || echo not met)"
    fi
}
request_goal change-here "one change here"
request_goal change-there "one change on the server"
for side in change-here change-there nothing; do
    [[ -e $tmp/$side.out ]] || continue
    echo "  $side, the last run: $(requests "$side"); pipora said: $(output "$side")"
done
[[ -e $tmp/propfind.log ]] && echo "  propfind: $(requests propfind)"

# The program's own count of its requests, when its output gives one.
own=$(grep -hiE '要求|リクエスト|request' "$tmp"/up-pipora.out "$tmp"/down-pipora.out \
    "$tmp"/change-here.out "$tmp"/change-there.out 2>/dev/null || true)
if [[ -n $own ]]; then
    echo "  pipora's own count of its requests (up, down, here, there): $(tr '\n' ' ' <<<"$own")"
else
    echo "  pipora's output gives no count of its requests: counted from Radicale's log."
fi
echo

# summary WHAT NAME REFERENCE LIMIT GOAL: a line of the closing table.
summary() {
    local a b
    a=$(median "$2")
    b=$(median "$3")
    awk -v what="$1" -v a="$a" -v b="$b" -v limit="$4" -v goal="$5" 'BEGIN {
        if (a == "n/a" || b == "n/a") {
            printf "  %-38s %10s %10s %6s  %-24s %s\n", what, a, b, "n/a", goal, "n/a"
            exit
        }
        r = a / b
        printf "  %-38s %10.1f %10.1f %6.2f  %-24s %s\n", what, a, b, r, goal,
            (r <= limit ? "met" : "not met")
    }'
}
# summary_requests WHAT NAME: the most requests of any timed run, against 3.
summary_requests() {
    local most
    most=$(sort -n "$tmp/$2.counts" | tail -n 1)
    if failed "$2" || [[ -z $most ]]; then
        printf "  %-38s %10s %10s %6s  %-24s %s\n" "$1" n/a - - "<= 3 requests" n/a
    else
        printf "  %-38s %10d %10s %6s  %-24s %s\n" "$1" "$most" - - "<= 3 requests" \
            "$( ((most <= 3)) && echo met || echo not met)"
    fi
}
echo "Summary (medians; milliseconds unless a row says requests; reference: vdirsyncer for" \
    "steps 1 and 2, the curl PROPFIND for step 3)"
printf "  %-38s %10s %10s %6s  %-24s %s\n" what pipora reference ratio goal ""
summary "uploading $people: wall" up-pipora up-vdir 1.1 "<= 1.1 x vdirsyncer"
summary "uploading $people: processor" up-pipora-cpu up-vdir-cpu 1 "<= 1 x vdirsyncer"
summary "downloading $people: wall" down-pipora down-vdir 1.1 "<= 1.1 x vdirsyncer"
summary "downloading $people: processor" down-pipora-cpu down-vdir-cpu 1 "<= 1 x vdirsyncer"
summary_requests "one change here: requests" change-here
summary "one change here: wall" change-here propfind 0.2 "<= 0.2 x PROPFIND"
summary_requests "one change on the server: requests" change-there
summary "one change on the server: wall" change-there propfind 0.2 "<= 0.2 x PROPFIND"
echo
if ((captured)); then
    echo "4. The HTTP exchange of two one-change syncs ($(requests capture-here | cut -d' ' -f1)" \
        "and $(requests capture-there | cut -d' ' -f1) requests): $capture"
else
    echo "4. No exchange captured: the one-change syncs did not run."
fi
