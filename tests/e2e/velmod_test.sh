#!/usr/bin/env bash
# velmod with no radio: Dire Wolf hears gen_packets audio through its UDP
# input; the acknowledgement and velmod's answer (looked up with velmo's
# code) go on the air, decoded from the transmitted audio by atest. Repeats are acknowledged but not answered
# again, questions close together are answered in order, and an engine
# restarted under a running velmod is found again.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
request_before=$(md5sum <"$station/rcommand/Rcommand.txt")
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"

# Resends of unacknowledged answers have a test of their own (velmod_delivery).
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_RADIO_FRAMES_PER_MINUTE=120 VELMOD_ANSWER_RESENDS=0
velmod=$VELMOD
# wait_log PATTERN [COUNT]: until velmod's log has COUNT lines matching (30 s).
wait_log() { wait_for_log "$WORK/velmod.err" "$@"; }

wait_log "listening on the engine"
hear "$udp" 'OZ1ABC-7>APRS,WIDE1-1::OZ9QTH   :oz7xyz u{12'
wait_log "question from OZ1ABC-7 oz7xyz answered"
expect_match "the request log holds its line" ' OZ1ABC-7 OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C'$'\r''$' \
  "$(tail -n 1 "$station/rcommand/qthserv.txt")"
expect_eq "no request file between velmod and what answers: velmo's stays as it was" "$request_before" \
  "$(md5sum <"$station/rcommand/Rcommand.txt")"

# The same question again within 30 s of its ack (a digipeated copy): not
# acknowledged again (the ack is on the air already), not answered again.
hear "$udp" 'OZ1ABC-7>APRS,WIDE1-1::OZ9QTH   :oz7xyz u{12'
wait_log "duplicate from OZ1ABC-7 {12}"

# Two questions close together: answered one after the other, the second
# copy of the first behind the first copy of the second. OZ2DEF uses the
# reply-ack form ({A1}): its ack carries "A1}" back.
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :OZ2KB{A1}' 'OZ3GHI>APRS::oz9qth   :oz0zz{7'
wait_log "question from OZ3GHI oz0zz answered"
expect_eq "each answer named in velmod's log, in order, \"Not in the list.\" too" \
  'OZ1ABC-7: "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C"|OZ2DEF: "OZ2KB-Karl-Aalborg"|OZ3GHI: "Not in the list."' \
  "$(sed -n 's/^velmod: the answer to //p' "$WORK/velmod.err" | tr '\n' '|' | sed 's/|$//')"
expect_eq "velmod writes nothing to its standard output" "" "$(cat "$WORK/velmod.out")"

# Acknowledgements, other stations' traffic and broken frames are not questions.
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :ack3' 'OZ2DEF>APRS::OZ1ABC   :oz7xyz{4' 'OZ2DEF>APRS:!5520.00N/01020.00E-'
sleep 1

# The engine restarted under velmod: it reconnects and answers the next question.
# (A new Dire Wolf starts a new audio file: decode the first one now.)
wait_for_transmissions "$WORK/dw" 10
dw_stop
on_air "$WORK/dw" >"$WORK/on_air.txt"
wait_log "link lost"
dw_start "$WORK/dw" "$port" "$udp"
wait_log "link restored"
hear "$udp" 'OZ4JKL>APRS::OZ9QTH   :oz2kb{99'
wait_log "question from OZ4JKL oz2kb answered"
wait_for_transmissions "$WORK/dw" 13
dw_stop

expect_eq "looked up once per new question" 4 "$(grep -c 'looking up' "$WORK/velmod.err")"
expect_eq "one request log line per answer" 4 "$(wc -l <"$station/rcommand/qthserv.txt")"
expect_eq "acknowledgements" 4 "$(grep -c '^velmod: acknowledged' "$WORK/velmod.err")"
on_air "$WORK/dw" >>"$WORK/on_air.txt"
expect_eq "the acks that went on the air" \
  "OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :ack12|OZ9QTH>APRS,WIDE2-2::OZ2DEF   :ackA1}|OZ9QTH>APRS,WIDE2-2::OZ3GHI   :ack7|OZ9QTH>APRS,WIDE2-2::OZ4JKL   :ack99" \
  "$(grep ':ack' "$WORK/on_air.txt" | tr '\n' '|' | sed 's/|$//')"
answers=$(grep -v ':ack' "$WORK/on_air.txt" | sed -e 's/^OZ9QTH>APRS,WIDE2-2:://' -e 's/{[0-9]*\(}A1\)\{0,1\}$//')
expect_eq "the answers that went on the air, in order" \
  "OZ1ABC-7 :OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C|OZ2DEF   :OZ2KB-Karl-Aalborg|OZ3GHI   :Not in the list.|OZ4JKL   :OZ2KB-Karl-Aalborg" \
  "$(awk '!seen[$0]++' <<<"$answers" | tr '\n' '|' | sed 's/|$//')"
expect_eq "each twice" "2 2 2 2" "$(sort <<<"$answers" | uniq -c | awk '{print $1}' | tr '\n' ' ' | sed 's/ $//')"
expect_eq "the reply-ack question's answer carries its number back" 2 "$(grep -c '::OZ2DEF   :.*{[0-9]*}A1$' "$WORK/on_air.txt")"
expect_eq "eight answer frames" 8 "$(grep -vc ':ack' "$WORK/on_air.txt")"
expect_eq "the ack comes before its answer" "ack12" "$(head -n 1 "$WORK/on_air.txt" | sed 's/.*://')"

# SIGTERM while an answer goes out: its second copy goes, then velmod ends.
dw_start "$WORK/dw" "$port" "$udp"
wait_log "link restored" 2
hear "$udp" 'OZ5MNO>APRS::OZ9QTH   :oz7xyz{5'
wait_log "looking up OZ5MNO"
kill -TERM "$velmod"
wait "$velmod"
expect_eq "velmod's status after SIGTERM" 0 $?
expect_match "it answered before it stopped" 'question from OZ5MNO oz7xyz answered.*velmod: stopped$' \
  "$(grep -A 20 'looking up OZ5MNO' "$WORK/velmod.err" | tr '\n' ' ' | sed 's/ $//')"
wait_for_transmissions "$WORK/dw" 3
dw_stop
expect_eq "both copies of the answer went on the air before the stop" 2 \
  "$(on_air "$WORK/dw" | grep -c '::OZ5MNO   :OZ7XYZ')"
finish
