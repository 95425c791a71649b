#!/usr/bin/env bash
# velmod's settings are listed in one table (velmod --help prints it);
# velmod(8), velmod.conf and README name every one of them, so that the
# three cannot drift from what velmod reads.
BIN=$1
SOURCE=$2
source "$(dirname "$0")/lib.sh"

"$BIN/velmod" --help >"$WORK/help.txt"
expect_eq "velmod --help: status 0" 0 $?
# The table's lines: two spaces, then NAME or NAME, NAME.
sed -n '/^Environment:$/,/^[^ ]/p' "$WORK/help.txt" | grep -oE '^  [A-Z][A-Z0-9_]*(, [A-Z][A-Z0-9_]*)*' |
  tr ',' '\n' | tr -d ' ' >"$WORK/names.txt"
expect_match "the table names its settings" '^[1-9][0-9]$' "$(wc -l <"$WORK/names.txt")"
for doc in packaging/man/velmod.8 packaging/system/velmod.conf README.md; do
  missing=""
  while read -r name; do grep -qF "$name" "$SOURCE/$doc" || missing+=" $name"; done <"$WORK/names.txt"
  expect_eq "$doc names every setting of velmod --help" "" "$missing"
done
finish
