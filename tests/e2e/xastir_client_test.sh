#!/usr/bin/env bash
# A real APRS client asks: Debian's Xastir under Xvfb, driven as its user
# would with xdotool (the Message menu, "Send Message To", the call, the
# text, "Send Now!"), over APRS-IS through the stand-in server on loopback,
# velmod answering on APRS-IS alone. Xastir's question comes in the
# reply-ack form with its tocall (APX and its version): velmod answers it
# in ISO-8859-1, which Xastir's windows show, every message carrying
# Xastir's number back, and Xastir acknowledges each. A "?" typed later is
# a person's and is answered; with the operator's form "xastir utf-8" the
# answer goes in UTF-8. The screen is saved at each step (XASTIR_SHOTS=DIR
# keeps the pictures): ISO-8859-1 shows "København", UTF-8 "KÃ¸benhavn".
BIN=$1
source "$(dirname "$0")/lib.sh"
for tool in xastir Xvfb xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-packages test)"; exit 77; }
done

# The station: one callbook entry with Danish letters.
station=$WORK/station
mkdir -p "$station/rcommand"
printf 'OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
printf 'S\xf8ren M\xf8ller;;N\xf8rregade 1;;1165;K\xf8benhavn K;;;;;OZ1SM;;\n' >"$WORK/stations.txt"
"$BIN/ordwin" -o "$station/rcommand/qth.dat" "$WORK/stations.txt" >/dev/null

server_port=$(free_port)
"$BIN/aprs_is_server" "$server_port" T2TEST >"$WORK/server.out" 2>&1 &
track_pid $!
wait_for_port "$server_port"
velmod_start "$station" "$WORK/velmod.err" VELMOD_ENGINE=off VELMOD_APRSIS="127.0.0.1:$server_port" \
  VELMOD_APRSIS_PASSCODE="$(aprs_is_passcode OZ9QTH)" VELMOD_HTTP=off
wait_for_log "$WORK/velmod.err" "APRS-IS login as OZ9QTH verified"

# Xastir with its own folder (XASTIR_USER_BASE), its station OZ1XA and one
# interface: the server, on at its start.
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
track_pid $!
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$WORK/xastir/.xastir/config"
cat >"$WORK/xastir/.xastir/config/xastir.cnf" <<CONFIG
STATION_CALLSIGN:OZ1XA
DEVICE0_TYPE:5
DEVICE0_HOST:127.0.0.1
DEVICE0_SPEED:$server_port
DEVICE0_PASSWD:$(aprs_is_passcode OZ1XA)
DEVICE0_FILTER_PARAMS:
DEVICE0_TXMT:1
DEVICE0_RECONN:1
DEVICE0_ONSTARTUP:1
CONFIG
HOME=$WORK/xastir XASTIR_USER_BASE=$WORK/xastir LANG=C.UTF-8 xastir >"$WORK/xastir.out" 2>&1 &
track_pid $!
wait_for_log "$WORK/server.out" "login OZ1XA verified" 1 30

find_window() {  # find_window NAME-REGEX: its id, waiting up to 15 s
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
shot() {  # shot NAME: the screen as NAME.png, kept where XASTIR_SHOTS says
  import -window root "$WORK/$1.png"
  [[ -n "${XASTIR_SHOTS:-}" ]] && mkdir -p "$XASTIR_SHOTS" && cp "$WORK/$1.png" "$XASTIR_SHOTS/"
}
main=$(find_window '^XASTIR') || { fail "Xastir's window did not open"; finish; }
# Its menu bar: Message, then "Send Message To" (without a window manager
# the window stands at the screen's corner; the places are its layout's).
xdotool mousemove --window "$main" 204 14 click 1
sleep 0.5
xdotool mousemove --window "$main" 242 48 click 1
box=$(find_window '^Send Message Box') || { shot no-box; fail "no Send Message box"; finish; }
send() {  # send TEXT: typed into the box and sent, as a person does
  xdotool mousemove --window "$box" 352 206 click 1
  xdotool type --delay 40 "$1"
  xdotool mousemove --window "$box" 480 237 click 1
}
xdotool mousemove --window "$box" 203 174 click 1
xdotool type --delay 40 OZ9QTH

# --- Xastir asks; velmod answers in what Xastir shows ------------------------
send oz1sm
wait_for_log "$WORK/velmod.err" "the answer {1} to OZ1XA delivered" 1 40
sleep 1
shot iso-8859-1
question=$(grep -a 'OZ1XA>APX' "$WORK/server.out" | grep -a ':oz1sm{' | head -n 1)
expect_match "Xastir's question, with its tocall, in the reply-ack form" \
  'OZ1XA>APX[0-9]+,TCPIP\*,qAC,T2TEST::OZ9QTH   :oz1sm\{([0-9A-Z]+)\}$' "$question"
number=$(sed -E 's/.*\{([0-9A-Z]+)\}$/\1/' <<<"$question")
expect_match "velmod knew the client" "velmo started for OZ1XA oz1sm; its answer in iso-8859-1, 67 characters a \
message, for Xastir" "$(cat "$WORK/velmod.err")"
expect_eq "acknowledged with exactly Xastir's number" 1 \
  "$(grep -ac "OZ9QTH>APZVLM,TCPIP\*,qAC,T2TEST::OZ1XA    :ack$number}\$" "$WORK/server.out")"
expect_eq "the answer in ISO-8859-1, carrying Xastir's number back" 1 \
  "$(LC_ALL=C grep -ac $':OZ1XA    :OZ1SM-S\xf8ren-K\xf8benhavn K{1}'"$number\$" "$WORK/server.out")"
expect_match "Xastir acknowledged the answer (in its reply-ack form)" "OZ1XA>APX[0-9]+,[^:]*::OZ9QTH   :ack1\}" \
  "$(grep -a ':ack1}' "$WORK/server.out")"
expect_match "the journal writes the number as it came" "acknowledged OZ1XA \{$number\} on APRS-IS" \
  "$(cat "$WORK/velmod.err")"

# --- A person's "?", in the reply-ack form Xastir now sends everything in ---
sleep 6
send '?'
wait_for_log "$WORK/server.out" ':QTH: send a call' 1 30
sleep 3
expect_match "\"?\" from Xastir is answered, its number carried back" \
  ':OZ1XA    :QTH: send a call \(OZ1ABC\); add " u": long form, " p": last heard\{[0-9]+\}[0-9A-Z]+' \
  "$(grep -a ':QTH: send a call' "$WORK/server.out")"
expect_eq "and not taken for a robot's" 0 "$(grep -c 'is no question' "$WORK/velmod.err")"
helped=$(grep -a ':QTH: send a call' "$WORK/server.out" | sed -E 's/.*\{([0-9]+)\}.*/\1/' | head -n 1)
expect_match "Xastir acknowledged it" "::OZ9QTH   :ack$helped\}" "$(grep -a ":ack$helped}" "$WORK/server.out")"

# --- The operator says this station's Xastir askers have UTF-8 on -----------
echo 'xastir utf-8' >"$station/rcommand/client-forms.txt"
wait_for_log "$WORK/velmod.err" "client-forms.txt holds 1 form" 1 10
sleep 6
send 'oz1sm u'
wait_for_log "$WORK/velmod.err" "velmo started for OZ1XA oz1sm; its answer in utf-8" 1 30
wait_for_log "$WORK/velmod.err" "the answer {[0-9]*} to OZ1XA delivered" 2 40
sleep 1
shot utf-8
expect_eq "the long form in UTF-8 now, one message" 1 \
  "$(grep -ac ':OZ1XA    :OZ1SM - Søren Møller - Nørregade 1 - 1165 København K{[0-9]*}' "$WORK/server.out")"
expect_eq "every answer logged" 2 "$(log_lines)"
finish
