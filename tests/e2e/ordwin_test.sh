#!/usr/bin/env bash
# ordwin from the command line: usage, default and chosen output, the
# summary, failures that leave the old station file untouched, and a round
# trip through velmo.
BIN=$1
source "$(dirname "$0")/lib.sh"
chmod 755 "$WORK"

list=$WORK/stations.txt
printf 'Jens Hansen;Hansen;Storegade 1;;5000;Odense C;;;;;OZ7XYZ;;\r\nKarl Berg;;Bakken 3;;9000;Aalborg;;;;;OZ2KB;a;b;c;d\r\n\xe2\x9c\x93\r\n' >"$list"

"$BIN/ordwin" >/dev/null 2>"$WORK/err"
expect_eq "no arguments: usage error" 2 $?
expect_match "no arguments: usage on standard error" '^Usage: ordwin' "$(cat "$WORK/err")"
"$BIN/ordwin" -x "$list" >/dev/null 2>"$WORK/err"
expect_eq "unknown option: usage error" 2 $?
expect_match "unknown option: named" '^ordwin: unknown option "-x"' "$(cat "$WORK/err")"
"$BIN/ordwin" "$list" --colour >/dev/null 2>"$WORK/err"
expect_match "unknown option after the list: named" '^ordwin: unknown option "--colour"' "$(cat "$WORK/err")"
expect_match "-h on standard output" '^Usage: ordwin' "$("$BIN/ordwin" -h)"
# Options after the list and --name=value, as users type them; and velmo's alike.
"$BIN/ordwin" "$list" -o "$WORK/after.dat" 2>/dev/null
expect_eq "options after the list" "0 738" "$? $(stat -c %s "$WORK/after.dat")"
"$BIN/ordwin" --output="$WORK/equals.dat" "$list" 2>/dev/null
expect_eq "--output=FILE" "0 738" "$? $(stat -c %s "$WORK/equals.dat")"
"$BIN/velmo" -q 2>"$WORK/err"
expect_eq "velmo: an unknown option named" "2:velmo: unknown option \"-q\"" "$?:$(cat "$WORK/err")"
expect_match "velmo -h" '^Usage: velmo' "$("$BIN/velmo" -h)"
"$BIN/ordwin" "$list" "$list" >/dev/null 2>&1
expect_eq "two sources: usage error" 2 $?
expect_match "--help on standard output" '^Usage: ordwin' "$("$BIN/ordwin" --help)"

# Without -o the station file lands beside the program file.
mkdir "$WORK/prog"
cp "$BIN/ordwin" "$WORK/prog/"
(cd / && "$WORK/prog/ordwin" "$list") >"$WORK/out" 2>&1
expect_eq "default output: success, the list's problems named" \
  "0:ordwin: $list: line 2: has 15 fields, not 13: what follows field 13 is dropped|ordwin: $list: line 3: field 11 (call sign) is empty: this station is never found|ordwin: $list: 2 problems in 3 lines" \
  "$?:$(tr '\n' '|' <"$WORK/out" | sed 's/|$//')"
expect_eq "default output: qth.dat beside the program" 738 "$(stat -c %s "$WORK/prog/qth.dat")"

"$BIN/ordwin" -v -o "$WORK/qth.dat" "$list" 2>"$WORK/err"
expect_eq "-v: the summary line" "ordwin: 3 records written to $WORK/qth.dat, 2 fields dropped, 1 character replaced, 2 problems" \
  "$(tail -n 1 "$WORK/err")"

# A list holding each problem an operator meets: every one named with its
# line and field; --check writes nothing, --strict refuses the list.
cat >"$WORK/problems.txt" <<'LIST'
Ole Low;;Vej 1;;5000;Odense C;;;;;oz1low;;
Hans Slash;;Vej 2;;5000;Odense C;;;;;OZ/DL1ABC;;
Jens First;;Vej 3;;5000;Odense C;;;;;OZ7XYZ;;
Jens Second;;Vej 4;;5000;Odense C;;;;;OZ7XYZ;;
Pipe|Name;;Vej 5;;5000;Odense C;;;;;OZ2PIP;;
Post Long;;Vej 6;;12345;A Town Name Longer Than Twenty;;;;;OZ3LNG;;
LIST
cp "$WORK/qth.dat" "$WORK/before.dat"
"$BIN/ordwin" --check "$WORK/problems.txt" 2>"$WORK/err"
expect_eq "--check: status 3 when it names a problem" 3 $?
expect_eq "--check: each problem, by line and field" \
  "line 1: field 11 (call sign) \"oz1low\" is in lower case|line 2: field 11 (call sign) \"OZ/DL1ABC\" is longer than its 7 characters|line 4: field 11 (call sign) \"OZ7XYZ\" is on line 3 already|line 5: field 1 (name) \"Pipe|Name\" holds \"|\"|line 6: field 5 (postcode) \"12345\" is longer than its 4 characters|line 6: field 6 (town) \"A Town Name Longer Than Twenty\" is longer than its 20 characters|6 problems in 6 lines" \
  "$(sed -e "s|^ordwin: $WORK/problems.txt: ||" -e 's/\(characters\|already\|lower case\|holds "|"\).*/\1/' "$WORK/err" | tr '\n' '|' | sed 's/|$//')"
"$BIN/ordwin" --strict -o "$WORK/qth.dat" "$WORK/problems.txt" 2>/dev/null
expect_eq "--strict: status 3" 3 $?
expect_eq "--strict: the station file unchanged" "$(md5sum <"$WORK/before.dat")" "$(md5sum <"$WORK/qth.dat")"
"$BIN/ordwin" -o "$WORK/problems.dat" "$WORK/problems.txt" 2>/dev/null
expect_eq "without --strict: written, status 0" "0 1476" "$? $(stat -c %s "$WORK/problems.dat")"
expect_eq "-o: same bytes as the default output" "$(md5sum <"$WORK/prog/qth.dat")" "$(md5sum <"$WORK/qth.dat")"

# Round trip: velmo finds a station in both forms and misses another,
# answering through a Dire Wolf.
station=$WORK/station
make_station "$station"
"$BIN/ordwin" -o "$station/rcommand/qth.dat" "$list"
engine=$(free_port)
dw_start "$WORK/dw" "$engine"
ask() {
  printf 'OZ1ABC\r\nq\r\n\r\n%s\r\n' "$1" >"$station/rcommand/Rcommand.txt"
  (cd "$station" && AGWPE_PORT=$engine VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 "$BIN/velmo" "$2" 2>/dev/null </dev/null | tail -n 1)
}
expect_eq "round trip: short form" "OZ2KB-Karl-Aalborg" "$(ask "" oz2kb)"
expect_eq "round trip: long form" "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C" "$(ask u OZ7XYZ)"
expect_eq "round trip: a miss is logged, not shown" "" "$(ask "" OZ9ZZZ)"
expect_match "round trip: the miss was answered" $'OZ1ABC   Not in the list.\r$' "$(tail -n 1 "$station/rcommand/qthserv.txt")"
# Import: a spreadsheet's export with a header row, quoted values, another
# separator, named columns mapped to the fields; a missing column named.
printf 'Callsign,Name,Street,Zip,City\r\nOZ5IMP,"Hansen, Jens",Storegade 1,5000,Odense C\r\n' >"$WORK/export.csv"
"$BIN/ordwin" --columns call=Callsign,name=Name,address=Street,postcode=Zip,town=City -o "$WORK/imported.dat" \
  "$WORK/export.csv" 2>"$WORK/err"
expect_eq "import: status 0" 0 $?
expect_match "import: the rows counted" 'export.csv: 1 row imported' "$(cat "$WORK/err")"
printf 'Call\tName\tTown\nOZ6TAB\tKarl Berg\tAalborg\n' >"$WORK/export.tsv"
"$BIN/ordwin" --separator tab --columns call=Call,name=Name,town=Town -o "$WORK/tabbed.dat" "$WORK/export.tsv" 2>/dev/null
expect_eq "import: tab separated, status 0" 0 $?
"$BIN/ordwin" --columns call=Kaldesignal -o "$WORK/none.dat" "$WORK/export.csv" 2>"$WORK/err"
expect_eq "import: a column that is not there: status 1" 1 $?
expect_match "import: and named" 'the header row has no column "Kaldesignal"' "$(cat "$WORK/err")"
# Spreadsheets as they are: a byte order mark ("CSV UTF-8") and headers in
# another case; a quote never closed (nothing written, its line named); the
# output naming the source itself (refused, the source untouched).
printf '\xEF\xBB\xBFcallsign,NAME,Street,zip,CITY\r\nOZ5IMP,"Hansen, Jens",Storegade 1,5000,Odense C\r\n' >"$WORK/bom.csv"
"$BIN/ordwin" --columns call=Callsign,name=Name,address=Street,postcode=Zip,town=City -o "$WORK/bom.dat" \
  "$WORK/bom.csv" 2>"$WORK/err"
expect_eq "import: a byte order mark, headers in another case: status 0" 0 $?
cmp -s "$WORK/bom.dat" "$WORK/imported.dat" && echo "ok: import: the same station file" || fail "import: the BOM export differs"
"$BIN/ordwin" --columns call=Kaldesignal -o "$WORK/none.dat" "$WORK/bom.csv" 2>"$WORK/err"
expect_match "import: the columns there are listed" 'no column "Kaldesignal" \(its columns: "callsign", "NAME", "Street", "zip", "CITY"\)' \
  "$(cat "$WORK/err")"
{
  printf 'Callsign,Name\n'
  for i in $(seq 1 50); do printf 'OZ%dAA,Name %d\n' "$i" "$i"; done
  printf 'OZ51AA,"Broken quote\n'
  for i in $(seq 52 200); do printf 'OZ%dAA,Name %d\n' "$i" "$i"; done
} >"$WORK/broken.csv"
cp "$WORK/imported.dat" "$WORK/kept.dat"
"$BIN/ordwin" --columns call=Callsign,name=Name -o "$WORK/kept.dat" "$WORK/broken.csv" 2>"$WORK/err"
expect_eq "import: a quote never closed: status 1" 1 $?
expect_match "import: its line named" 'broken.csv: line 52: a quote \(") opens a value here that is never closed' "$(cat "$WORK/err")"
cmp -s "$WORK/kept.dat" "$WORK/imported.dat" && echo "ok: import: nothing written" || fail "import: the station file changed"
cp "$WORK/export.csv" "$WORK/self.csv"
"$BIN/ordwin" --columns call=Callsign -o "$WORK/self.csv" "$WORK/self.csv" 2>"$WORK/err"
expect_eq "import: the output is the source: status 1" 1 $?
cmp -s "$WORK/self.csv" "$WORK/export.csv" && echo "ok: import: the source untouched" || fail "import: the source was overwritten"
cp "$WORK/imported.dat" "$station/rcommand/qth.dat"
expect_eq "round trip: an imported station found (long form)" "OZ5IMP - Hansen, Jens - Storegade 1 - 5000 Odense C" \
  "$(ask u oz5imp)"
cat "$WORK/imported.dat" "$WORK/tabbed.dat" >"$station/rcommand/qth.dat"
expect_eq "round trip: the tab-separated one too" "OZ6TAB-Karl-Aalborg" "$(ask "" oz6tab)"

# Found when asked: a call listed in lower case, and a call asked with an
# SSID that is not listed (its base call answers).
cp "$WORK/problems.dat" "$station/rcommand/qth.dat"
expect_eq "round trip: a lower-case listing is found" "oz1low-Ole-Odense C" "$(ask "" OZ1LOW)"
expect_eq "round trip: an SSID finds its base call" "OZ7XYZ-Jens-Odense C" "$(ask "" oz7xyz-9)"

# Failures keep the old station file byte for byte and leave no temporary file.
as_other_user() {
  if [[ $(id -u) == 0 ]]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
check_failure() {  # WHAT FOLDER STATUS
  expect_eq "$1: exit status" 1 "$3"
  expect_match "$1: the reason on standard error" '^ordwin: ' "$(cat "$WORK/err")"
  expect_eq "$1: old qth.dat unchanged" "$(md5sum <"$WORK/old.dat")" "$(md5sum <"$2/qth.dat")"
  expect_eq "$1: nothing else in the folder" "qth.dat" "$(ls -A "$2" | grep -v '^source.txt$' | tr '\n' ' ' | sed 's/ $//')"
}
head -c 1000 /dev/urandom >"$WORK/old.dat"

mkdir "$WORK/f1" && cp "$WORK/old.dat" "$WORK/f1/qth.dat" && cp "$list" "$WORK/f1/source.txt"
[[ $(id -u) == 0 ]] && chown 65534 "$WORK/f1" "$WORK/f1/qth.dat"
chmod 000 "$WORK/f1/source.txt"
as_other_user "$BIN/ordwin" -o "$WORK/f1/qth.dat" "$WORK/f1/source.txt" 2>"$WORK/err"
check_failure "unreadable source" "$WORK/f1" $?

mkdir "$WORK/f2" && cp "$WORK/old.dat" "$WORK/f2/qth.dat" && chmod 555 "$WORK/f2"
as_other_user "$BIN/ordwin" -o "$WORK/f2/qth.dat" "$list" 2>"$WORK/err"
check_failure "read-only output folder" "$WORK/f2" $?
chmod 755 "$WORK/f2"

mkdir "$WORK/f3" && cp "$WORK/old.dat" "$WORK/f3/qth.dat"
for i in $(seq 1 2000); do echo "Station $i;;;;;;;;;;OZ$i"; done >"$WORK/big.txt"
(trap '' XFSZ; ulimit -f 100; exec "$BIN/ordwin" -o "$WORK/f3/qth.dat" "$WORK/big.txt") 2>"$WORK/err"
check_failure "disk full (file size limit)" "$WORK/f3" $?
expect_match "disk full: the reason" 'File too large' "$(cat "$WORK/err")"

mkdir "$WORK/f4" && cp "$WORK/old.dat" "$WORK/f4/qth.dat"
"$BIN/ordwin" -o "$WORK/f4/qth.dat" "$WORK/no-such-list.txt" 2>"$WORK/err"
check_failure "missing source" "$WORK/f4" $?
expect_match "missing source: named" 'no-such-list.txt: cannot open: No such file or directory' "$(cat "$WORK/err")"
# Several sources, the FCC's licence files among them (written from the
# published layout): the licensee who moved is answered at the new address,
# the station list named first answers for a call it shares, and what each
# source gave is kept beside the station file.
mkdir -p "$WORK/sources/l_amat"
printf 'HD|1|||W1MOV|C|HA||05/01/2030\r\nHD|2|||W1MOV|A|HA||05/01/2034\r\nHD|3|||OZ2KB|A|HA||05/01/2034\r\n' \
  >"$WORK/sources/l_amat/HD.dat"
printf '%s\r\n' 'EN|1|||W1MOV||||Ann|B|Mover|||||1 Old Road|Oldtown|VT|05001' \
  'EN|2|||W1MOV||||Ann|B|Mover|||||2 New Street|Newtown|NH|03301' \
  'EN|3|||OZ2KB||||Not|The|One|||||3 Elsewhere|Boston|MA|02101' >"$WORK/sources/l_amat/EN.dat"
printf 'AM|2|||W1MOV|E\r\n' >"$WORK/sources/l_amat/AM.dat"
cp "$list" "$WORK/sources/ours.txt"
printf '# ours first: it answers for a call both have\nlist ours.txt\nfcc-uls l_amat\n' >"$WORK/sources/callbook-sources"
"$BIN/ordwin" --sources "$WORK/sources/callbook-sources" -v -o "$station/rcommand/qth.dat" 2>"$WORK/err"
expect_eq "sources: status 0" 0 $?
expect_match "sources: each source counted" 'fcc-uls [^ ]*l_amat: 2 stations' "$(cat "$WORK/err")"
expect_match "sources: a licence not active counted" '1 licences not active' "$(cat "$WORK/err")"
expect_match "sources: kept beside the station file" $'^list\t[^\t]*ours.txt\t[0-9]+\t[0-9-]{10}\nfcc-uls\t[^\t]*l_amat\t2\t' \
  "$(cat "$station/rcommand/qth.dat.sources")"
expect_eq "sources: the moved licensee at the new address" "W1MOV - Ann B Mover - 2 New Street -  Newtown, NH 03301" \
  "$(ask u w1mov)"
expect_eq "sources: the first source answers for a call in two" "OZ2KB-Karl-Aalborg" "$(ask "" oz2kb)"
# The FCC's l_amat.zip as it is published, read as it is.
# Its files dated as the FCC wrote them: that is the data's date.
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("EN.dat", "HD.dat", "AM.dat"):
        z.writestr(zipfile.ZipInfo(name, (2026, 12, 27, 12, 0, 0)), open(sys.argv[2] + "/" + name, "rb").read())' \
  "$WORK/sources/l_amat.zip" "$WORK/sources/l_amat"
printf 'fcc-uls l_amat.zip\n' >"$WORK/sources/zip-sources"
"$BIN/ordwin" --sources -o "$WORK/zip.dat" "$WORK/sources/zip-sources" 2>"$WORK/err"
expect_eq "sources: l_amat.zip read as it is: status 0" 0 $?
expect_match "sources: the zip's stations counted, of the data's date" 'fcc-uls [^ ]*l_amat.zip: 2 stations .*, of 2026-12-27' \
  "$(cat "$WORK/err")"
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z: z.writestr("EN.dat", "")' "$WORK/sources/l_amat.zip"
"$BIN/ordwin" --sources -o "$WORK/zip.dat" "$WORK/sources/zip-sources" 2>"$WORK/err"
expect_eq "sources: a zip without HD.dat: status 1" 1 $?
expect_match "sources: and named" 'l_amat.zip: holds no HD.dat' "$(cat "$WORK/err")"
# A zip damaged in transit (a byte of EN.dat's data changed) is refused
# whole: its checksum does not match at the entry's end.
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for name in ("EN.dat", "HD.dat", "AM.dat"): z.write(sys.argv[2] + "/" + name, name)
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"New Street"); data[at] = ord("X")
open(sys.argv[1], "wb").write(data)' "$WORK/sources/l_amat.zip" "$WORK/sources/l_amat"
rm -f "$WORK/zip.dat"
"$BIN/ordwin" --sources -o "$WORK/zip.dat" "$WORK/sources/zip-sources" 2>"$WORK/err"
expect_eq "sources: a damaged zip: status 1" 1 $?
expect_match "sources: the damaged entry named" 'l_amat.zip: EN.dat: cannot be read from the zip file' "$(cat "$WORK/err")"
[[ ! -e "$WORK/zip.dat" ]] && echo "ok: sources: nothing written from a damaged zip" || fail "sources: a damaged zip wrote a station file"
# ISED's list in its zip, read as it is.
python3 -c 'import sys, zipfile
header = "callsign;first_name;surname;address_line;city;prov_cd;postal_code;qual_a;qual_b;qual_c;qual_d;qual_e;club_name;club_name_2;club_address;club_city;club_prov_cd;club_postal_code\r\n"
row = "VE2ZZZ;Émile;Tremblay;1 rue Principale;Québec;QC;G1A 0A1;A;B;;;;;;;;;\r\n"
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("amateur_delim.txt", (2026, 12, 20, 8, 0, 0)), (header + row).encode())' \
  "$WORK/sources/amateur.zip"
printf 'ised amateur.zip\n' >"$WORK/sources/ised-sources"
"$BIN/ordwin" --sources -o "$WORK/ised.dat" "$WORK/sources/ised-sources" 2>"$WORK/err"
expect_eq "sources: ISED's zip read as it is: status 0" 0 $?
expect_match "sources: ISED's zip: its station, of the data's date" 'ised [^ ]*amateur.zip: 1 station.*, of 2026-12-20' "$(cat "$WORK/err")"
expect_match "sources: ISED's zip: the town with its province" 'Québec, QC' "$(iconv -f cp1252 -t utf-8 "$WORK/ised.dat")"
cp "$WORK/sources/l_amat/EN.dat" "$WORK/EN.saved"
"$BIN/ordwin" --sources -o "$WORK/sources/l_amat/EN.dat" "$WORK/sources/callbook-sources" 2>"$WORK/err"
expect_eq "sources: an output that is one of the FCC's files: status 1" 1 $?
cmp -s "$WORK/sources/l_amat/EN.dat" "$WORK/EN.saved" && echo "ok: sources: EN.dat untouched" || fail "sources: EN.dat overwritten"
finish
