#!/usr/bin/env bash
# The callbook kept fresh from the FCC's list as the weekly service keeps
# it: ordwin --fetch --sources against an HTTPS server on loopback that
# publishes l_amat.zip in its published layout (a self-signed certificate
# made here, trusted through --cacert only). A new week's list is fetched,
# checked and compiled; an unchanged one is not downloaded (304); a
# truncated one, one that never ends, one that stalls, a page of the wrong
# type, a damaged zip and a week far smaller than the last each keep the
# old file and the callbook, and say which source, what failed and that the
# old one is kept; velmod's page shows the run, the fetch and the fix.
BIN=$1
source "$(dirname "$0")/lib.sh"
TOOLS=$(cd "$(dirname "$0")/../tools" && pwd)

# A week of the FCC's list: HD.dat, EN.dat, AM.dat in their layout, the
# given licences active, its files dated as the FCC dates them, the file
# itself as the server has it: DAYS days ago.
make_week() {
  local day
  day=$(date -u -d "-$3 days" +%Y-%m-%d)
  python3 - "$1" "$2" "$day" <<'PY'
import sys, zipfile
out, count = sys.argv[1], int(sys.argv[2])
year, month, day = (int(n) for n in sys.argv[3].split("-"))
def row(kind, n, values):
    f = [""] * n
    f[0] = kind
    for at, value in values.items(): f[at - 1] = value
    return "|".join(f) + "\r\n"
hd = en = am = ""
for i in range(1, count + 1):
    call = "W1A" + chr(64 + i) + "A"
    hd += row("HD", 51, {2: str(i), 5: call, 6: "A", 9: "05/01/2034"})
    en += row("EN", 30, {2: str(i), 5: call, 9: "Ann", 11: "Smith" + str(i), 16: str(i) + " Main Street",
                         17: "Newington", 18: "CT", 19: "061111494"})
    am += row("AM", 18, {2: str(i), 5: call, 6: "E"})
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("HD.dat", hd), ("EN.dat", en), ("AM.dat", am)):
        z.writestr(zipfile.ZipInfo(name, (year, month, day, 12, 0, 0)), text)
PY
  touch -d "$day 12:00 UTC" "$1"
}
week1=$(date -u -d '-21 days' +%Y-%m-%d)
week2=$(date -u -d '-14 days' +%Y-%m-%d)

mkdir -p "$WORK/pub" "$WORK/station/callbook"
station=$WORK/station
make_station "$station" >/dev/null 2>&1
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/key.pem" -out "$WORK/cert.pem" -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1
python3 "$TOOLS/list_server.py" "$WORK/pub" "$WORK/cert.pem" "$WORK/key.pem" "$WORK/port" "$WORK/served" 240 &
track_pid $!
for _ in $(seq 1 100); do [[ -s "$WORK/port" ]] && break; sleep 0.1; done
url=https://127.0.0.1:$(cat "$WORK/port")
zip=$station/callbook/l_amat.zip
waiting=$station/callbook/l_amat.new.zip
refused=$station/callbook/l_amat.refused.zip
callbook=$station/rcommand/qth.dat
sources() { printf 'fcc-uls %s %s\n' "$url/$1" "$zip" >"$WORK/sources"; }
run() { "$BIN/ordwin" --fetch --sources -o "$callbook" --cacert "$WORK/cert.pem" "$@" "$WORK/sources" 2>"$WORK/err"; }
ask() { (cd "$station" && "$BIN/velmo" --print --long "$1" | sed 's/^message 1 of 1, [^:]*: :N0CALL   ://; s/{1$//'); }
served() { tail -n 1 "$WORK/served"; }

# The first week: fetched, checked, compiled; the ZIP ends the address.
make_week "$WORK/pub/l_amat.zip" 6 21
sources l_amat.zip
run
expect_eq "a week fetched and compiled: status 0" "0" "$?"
expect_match "it says what it fetched" "fcc-uls $url/l_amat.zip: downloaded [0-9]+ bytes, of $week1" "$(cat "$WORK/err")"
expect_eq "its licensee answered, the town ending with the ZIP" "W1AAA - Ann Smith1 - 1 Main Street -  Newington, CT 06111" \
  "$(ask w1aaa)"
expect_match "the run is kept beside the callbook" $'result\tcompiled' "$(cat "$callbook.run")"
cp "$zip" "$WORK/week1.zip"
cp "$callbook" "$WORK/week1.dat"

# The same week again: a conditional request, nothing downloaded.
run
expect_eq "unchanged: status 0" "0" "$?"
expect_eq "unchanged: the server answered 304" "/l_amat.zip 304" "$(served)"
expect_match "unchanged: said, the file kept" "unchanged since .*; $zip is kept" "$(cat "$WORK/err")"

# A new week: one more licensee.
make_week "$WORK/pub/l_amat.zip" 7 14
run
expect_eq "a new week: status 0" "0" "$?"
expect_eq "a new week: its new licensee answered" "W1AGA - Ann Smith7 - 7 Main Street -  Newington, CT 06111" "$(ask w1aga)"
cp "$zip" "$WORK/week2.zip"
cp "$callbook" "$WORK/week2.dat"

# Each way a fetch or its check fails, as the next week is published:
# status 4, the source and the failure named, the old file and the
# callbook kept as they were.
make_week "$WORK/pub/l_amat.zip" 8 7
kept() {
  local what=$1 status=$2 pattern=$3
  expect_eq "$what: status 4" 4 "$status"
  expect_match "$what: which source, what failed, the old one kept" "$pattern.*; $zip \\(of $week2\\) is kept" \
    "$(cat "$WORK/err")"
  cmp -s "$zip" "$WORK/week2.zip" && echo "ok: $what: the old list kept" || fail "$what: the old list changed"
  cmp -s "$callbook" "$WORK/week2.dat" && echo "ok: $what: the callbook kept" || fail "$what: the callbook changed"
  [[ ! -e "$waiting" && ! -e "$zip.part" ]] && echo "ok: $what: nothing left waiting" || fail "$what: a download left"
}
sources truncated/l_amat.zip
run
kept "truncated" $? "fcc-uls $url/truncated/l_amat.zip: failed: cut short: [0-9]+ of [0-9]+ bytes came"
sources endless/l_amat.zip
start=$SECONDS
run --max-size 1
kept "never ends" $? "failed: stopped: it is larger than 1 MiB \\(--max-size\\)"
sources stall/l_amat.zip
run --max-time 2
kept "stalls" $? "failed: stopped after 16 bytes: not done within --max-time 2 s"
expect_eq "the endless and the stalled ones stopped within their bounds" 1 $((SECONDS - start < 30))
sources html/l_amat.zip
run
kept "a login page" $? "failed: the server sent text/html, not the list"
sources missing.zip
run
kept "not there" $? "failed: the server answered 404 Not Found"
"$BIN/ordwin" --fetch --sources -o "$callbook" "$WORK/sources" 2>"$WORK/err"
kept "a certificate not trusted (the system's certificates only, without --cacert)" $? \
  "failed: the server's certificate is not trusted"

# Served whole but damaged (a zip cut in half), and a week far smaller
# than the last: the compile's check refuses the download and compiles the
# old file; --allow-fewer takes the smaller one.
head -c 600 "$WORK/week2.zip" >"$WORK/pub/damaged.zip"
touch -d '-7 days' "$WORK/pub/damaged.zip"
sources damaged.zip
run
expect_eq "a damaged zip: status 4" 4 "$?"
expect_match "a damaged zip: refused at the check, the old compiled" \
  "the download $waiting is refused: $waiting: cannot open .*; $zip is compiled in its place" "$(cat "$WORK/err")"
cmp -s "$refused" "$WORK/pub/damaged.zip" && echo "ok: the refused download kept aside" || fail "no $refused"
expect_eq "a damaged zip: the callbook answers as before" "W1AGA - Ann Smith7 - 7 Main Street -  Newington, CT 06111" \
  "$(ask w1aga)"
make_week "$WORK/pub/small.zip" 2 7
sources small.zip
run
expect_eq "a far smaller week: status 4" 4 "$?"
expect_match "a far smaller week: refused" "is refused: holds 2 stations where the last held 7, fewer than half" \
  "$(cat "$WORK/err")"
cmp -s "$zip" "$WORK/week2.zip" && echo "ok: a far smaller week: the old list kept" || fail "the old list changed"

# velmod's page: the run, each source's last fetch, the fix.
http=$(free_port)
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$(free_port)" VELMOD_HTTP="127.0.0.1:$http"
wait_for_log "$WORK/velmod.err" "status page on http://127.0.0.1:$http/"
wait_for_log "$WORK/velmod.err" "the callbook's source fcc-uls $url/small.zip: its download was refused: holds 2"
json=$(curl -s "http://127.0.0.1:$http/status.json")
expect_match "the page: the run, compiled from the old file" '"run":\{"started":"[^"]+","ended":"[^"]+","compiled":true' "$json"
expect_match "the page: the source's fetch and its refused download" \
  '"fetch":"downloaded",[^}]*"download":"refused","download_said":"holds 2 stations where the last held 7' "$json"
expect_match "the page: its data's date" "\"date\":\"$week2\"" "$json"
page=$(curl -s "http://127.0.0.1:$http/")
expect_match "the page: the next run" 'The next, weekly: about ' "$page"
velmod_stop
run --allow-fewer
expect_eq "a far smaller week with --allow-fewer: status 0" "0" "$?"
expect_match "a far smaller week with --allow-fewer: the refused one checked again" "$refused: checked again" \
  "$(cat "$WORK/err")"
expect_eq "a far smaller week with --allow-fewer: taken" 2 "$(($(stat -c %s "$callbook") / 246))"
finish
