# Shared helpers of the end-to-end tests: a scratch folder, a station folder,
# a real Dire Wolf on a free loopback port with its transmitter writing audio
# to a file, and decoding that audio with Dire Wolf's own tools.
#
# Usage: source this file with BIN set to the folder of the built programs.
set -uo pipefail

: "${BIN:?BIN must name the folder of velmo, ordwin and libagwdll32.so}"
# Programs run headless unless a test opens its own display.
unset DISPLAY
# Programs run with the settings a test gives them, and no other: a setting
# of the programs or a variable of the tree's scripts and build (the cache
# folder's, VELMO_CACHE) in the environment the tests were started from is
# kept from them. The cache folder is kept for the tests that run the
# tree's scripts (VELMO_CACHE=$TREE_CACHE).
TREE_CACHE=${VELMO_CACHE:-}
while read -r name; do
  case "$name" in VELMO_* | VELMOD_* | AGWPE_*) unset "$name" ;; esac
done < <(compgen -e)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-e2e-XXXXXX")
DW_PID=""
FAILURES=0

# Processes a test starts besides Dire Wolf (track_pid PID); stop_all ends them.
PIDS=()
track_pid() { PIDS+=("$@"); }
stop_all() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  PIDS=()
}

cleanup() {
  stop_all
  dw_stop
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
[[ -n "${KEEP_WORK:-}" ]] && trap - EXIT

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [[ "$2" != "$3" ]]; then
    fail "$1: expected [$2], got [$3]"
  else
    echo "ok: $1"
  fi
}

# expect_match WHAT REGEX TEXT
expect_match() {
  if [[ "$3" =~ $2 ]]; then echo "ok: $1"; else fail "$1: [$3] does not match /$2/"; fi
}

finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# wait_for_log LOG PATTERN [COUNT] [SECONDS]: until LOG has COUNT lines
# matching PATTERN (default 1, within 30 s); a failure otherwise.
wait_for_log() {
  local log=$1 pattern=$2 count=${3:-1} seconds=${4:-30} n
  for _ in $(seq 1 $((seconds * 10))); do
    n=$(grep -c -- "$pattern" "$log" 2>/dev/null)
    ((${n:-0} >= count)) && return 0
    sleep 0.1
  done
  fail "$log never said \"$pattern\" $count time(s)"
  cat "$log" >&2
  return 1
}

# velmod_start STATION LOG [NAME=value ...]: velmod started in the station
# folder in the background with those settings, its log appended to LOG and
# what it prints (velmo's lines) to LOG with .out for its ending; stopped by
# cleanup. Its pid is in VELMOD. It does not wait: wait_for_log does.
velmod_start() {
  local station=$1 log=$2
  shift 2
  (cd "$station" && exec env "$@" "$BIN/velmod" >>"${log%.*}.out" 2>>"$log" </dev/null) &
  VELMOD=$!
  track_pid "$VELMOD"
}
# velmod_stop [PID]: SIGTERM (PID, by default VELMOD's), then waits for it to end.
velmod_stop() {
  local pid=${1:-$VELMOD}
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# save_station_files DIR / restore_station_files DIR: the settings and the
# request of a station folder, kept aside and put back after a case broke them.
save_station_files() {
  cp "$1/rcommand/rcsetup.txt" "$WORK/rcsetup.good"
  cp "$1/rcommand/Rcommand.txt" "$WORK/request.good"
}
restore_station_files() {
  rm -rf "$1/rcommand/rcsetup.txt" "$1/rcommand/Rcommand.txt"
  cp "$WORK/rcsetup.good" "$1/rcommand/rcsetup.txt"
  cp "$WORK/request.good" "$1/rcommand/Rcommand.txt"
}

# A loopback port that nothing listens on now, below the system's range of
# ephemeral ports: a port in that range may be the local end of another
# test's connection, which a listener cannot bind (tests run side by side).
free_port() {
  local port low
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  ((low > 12000)) || low=32768
  for _ in $(seq 1 50); do
    port=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "no free port found" >&2
  return 1
}

# make_station DIR: a station folder with settings, a request and a station list.
#   REQUEST lines may be set beforehand in REQUEST_TEXT (CR LF added).
make_station() {
  local dir=$1
  mkdir -p "$dir/rcommand"
  printf 'OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$dir/rcommand/rcsetup.txt"
  printf '%s' "${REQUEST_TEXT:-$'; asked on the air\r\nOZ1ABC\r\nqth OZ7XYZ\r\n\r\n\r\n14:41\r\n'}" \
    >"$dir/rcommand/Rcommand.txt"
  cat >"$dir/stations.txt" <<'LIST'
Jens Hansen;Hansen;Storegade 1;;5000;Odense C;;;;;OZ7XYZ;;
Åse Ærø;Ærø;Ågade 2;;8000;Århus C;;;;;OZ1ÆØ;;
Karl Berg;;Bakken 3;;9000;Aalborg;;;;;OZ2KB;;
LIST
  "$BIN/ordwin" -o "$dir/rcommand/qth.dat" "$dir/stations.txt"
}

# dw_start DIR PORT [UDP_PORT]: Dire Wolf with no radio, its transmissions as
# raw audio in DIR/tx.raw, its console in DIR/direwolf.out. With UDP_PORT it
# hears audio sent to that UDP port (see hear). DW_MYCALL sets its call
# (default N0CALL), DW_EXTRA adds configuration lines (an IGate's, say),
# DW_KISSPORT its KISS TCP port (default none). DW_PTY=1 adds its KISS
# pseudo terminal (-p; dw_pty names it); Dire Wolf then runs with a /tmp of
# its own, so that the link it makes there (/tmp/kisstnc) stays out of the
# machine's /tmp.
dw_start() {
  local dir=$1 port=$2 input=null
  [[ -n "${3:-}" ]] && input="UDP:$3"
  mkdir -p "$dir"
  cat >"$dir/dw.conf" <<CONF
ADEVICE $input txfile
ARATE 44100
CHANNEL 0
MYCALL ${DW_MYCALL:-N0CALL}
MODEM 1200
# Full duplex: Dire Wolf 1.7 hears nothing while it transmits, as a half
# duplex radio does; the tests play questions in while it sends acks.
FULLDUP ON
AGWPORT $port
KISSPORT ${DW_KISSPORT:-0}
${DW_EXTRA:-}
CONF
  cat >"$dir/asound.conf" <<CONF
pcm.txfile {
  type file
  slave.pcm "null"
  file "$dir/tx.raw"
  format "raw"
}
CONF
  if [[ -n "${DW_PTY:-}" ]]; then
    # A private mount namespace: a tmpfs over /tmp, with DIR mounted back in.
    ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asound.conf" unshare --mount --propagation private \
      sh -c 'mount --bind "$1" /mnt && mount -t tmpfs tmpfs /tmp && mkdir -p "$1" && mount --bind /mnt "$1" &&
             exec direwolf -c "$1/dw.conf" -p -t 0' sh "$dir" >>"$dir/direwolf.out" 2>&1 </dev/null &
  else
    ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asound.conf" \
      direwolf -c "$dir/dw.conf" -t 0 >>"$dir/direwolf.out" 2>&1 </dev/null &
  fi
  DW_PID=$!
  for _ in $(seq 1 100); do
    # Listening, and it is this Dire Wolf that listens (not another's).
    # Dire Wolf 1.7 also opens its default KISS port (8001) beside the one
    # named: only our own ports taken by another count.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && [[ -z "$(dw_bind_failures "$dir")" ]] &&
      kill -0 "$DW_PID" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "Dire Wolf did not start:" >&2
  cat "$dir/direwolf.out" >&2
  return 1
}

# dw_bind_failures DIR: the ports that Dire Wolf of DIR could not listen
# on, but for its default KISS port 8001 when it is not ours (Dire Wolf 1.7
# opens it beside the one named, and another test's Dire Wolf may hold it).
dw_bind_failures() {
  sed -n '/Bind failed/{N;N;s/\n/ /g;p}' "$1/direwolf.out" 2>/dev/null |
    if [[ "$port" == 8001 || "${DW_KISSPORT:-}" == 8001 ]]; then cat; else grep -v 'using port 8001\.'; fi
}

# dw_pty DIR: the pseudo terminal of the Dire Wolf started last with DW_PTY=1.
dw_pty() {
  for _ in $(seq 1 50); do
    grep -o 'Virtual KISS TNC is available on [^ ]*' "$1/direwolf.out" 2>/dev/null | tail -n 1 | awk '{print $NF}' |
      grep . && return 0
    sleep 0.1
  done
  return 1
}

dw_stop() {
  if [[ -n "$DW_PID" ]]; then
    kill "$DW_PID" 2>/dev/null || true
    wait "$DW_PID" 2>/dev/null || true
    DW_PID=""
  fi
}

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }

# raw_to_wav RAW WAV: 44100 Hz, 16-bit, mono.
raw_to_wav() {
  local size
  size=$(stat -c %s "$1")
  {
    printf 'RIFF'; le32 $((36 + size)); printf 'WAVEfmt '
    le32 16; le16 1; le16 1; le32 44100; le32 88200; le16 2; le16 16
    printf 'data'; le32 "$size"
    cat "$1"
  } >"$2"
}

# on_air DIR: the frames that went on the air, decoded by atest from the
# transmitted audio, one monitor line each ("SRC>DST,PATH:info").
on_air() {
  local dir=$1
  [[ -s "$dir/tx.raw" ]] || return 0
  raw_to_wav "$dir/tx.raw" "$dir/tx.wav"
  atest -B 1200 "$dir/tx.wav" 2>&1 | sed 's/\x1b\[[0-9;]*[a-zA-Z]//g' | sed -n 's/^\[0[^]]*\] //p'
}

# aprs_message LINE: what decode_aprs makes of a monitor line, as
# 'APRS Message N for "ADDRESSEE"'. Dire Wolf 1.6 prints that form; 1.7
# prints 'APRS Message, number "N", from "SRC" to "ADDRESSEE"'.
aprs_message() {
  printf '%s\n' "$1" | decode_aprs 2>&1 | sed 's/\x1b\[[0-9;]*[a-zA-Z]//g' |
    sed -nE 's/^APRS Message ([0-9]+) for ("[^"]*").*/APRS Message \1 for \2/p
      s/^APRS Message, number "([0-9]+)", from "[^"]*" to ("[^"]*").*/APRS Message \1 for \2/p' | head -1
}

# wait_for_transmissions DIR N: waits until Dire Wolf has sent N frames and
# their audio has been written out (the file stops growing), up to 30 s.
wait_for_transmissions() {
  local dir=$1 want=$2 last=-1 size
  for _ in $(seq 1 300); do
    if (($(grep -c '^\[0L\]' "$dir/direwolf.out" 2>/dev/null || true) >= want)); then break; fi
    sleep 0.1
  done
  for _ in $(seq 1 60); do
    size=$(stat -c %s "$dir/tx.raw" 2>/dev/null || echo 0)
    if [[ "$size" == "$last" ]]; then return 0; fi
    last=$size
    sleep 0.5
  done
}

# hear UDP_PORT MONITOR_LINE...: Dire Wolf hears these frames as if on the air
# (audio made by gen_packets, played into its UDP input). SEND_AUDIO names the
# tool that plays it.
hear() {
  local udp=$1 text wav line
  shift
  # One packet a file, without a line end: Dire Wolf 1.7's gen_packets puts
  # a line's end into the packet it makes of it (1.6's does not). The
  # packets' audio is played as one, back to back, as a burst is heard.
  local all
  all=$(mktemp "$WORK/heard-XXXXXX.all")
  for line in "$@"; do
    text=$(mktemp "$WORK/heard-XXXXXX.txt")
    wav=${text%.txt}.wav
    printf '%s' "$line" >"$text"
    gen_packets -r 44100 -o "$wav" "$text" >/dev/null 2>&1
    # The first file's header stands for all (send_audio skips it).
    if [[ -s "$all" ]]; then tail -c +45 "$wav" >>"$all"; else cat "$wav" >>"$all"; fi
    rm -f "$text" "$wav"
  done
  "$SEND_AUDIO" "$all" "$udp"
  rm -f "$all"
}

# aprs_is_passcode CALL: the APRS-IS passcode of CALL, the public hash servers check.
TEST_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools" && pwd)
aprs_is_passcode() { python3 "$TEST_TOOLS/aprs_is_passcode.py" "$1"; }

# log_lines [STATION]: the lines of a station folder's request log (default $station).
log_lines() {
  local log=${1:-$station}/rcommand/qthserv.txt
  [[ -f "$log" ]] && grep -c $'\r$' "$log" || echo 0
}

# wait_for_port PORT: waits up to 10 s until something listens on 127.0.0.1:PORT.
wait_for_port() {
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  fail "nothing listens on port $1"
  return 1
}

# sent_frames DIR: how many frames the Dire Wolf of DIR has sent so far.
sent_frames() { grep -c '^\[0L\]' "$1/direwolf.out"; }

# quiet_channel DIR: waits until that Dire Wolf has sent what it was given
# (no new frame for 2 s), at most two minutes.
quiet_channel() {
  local last=-1 now
  for _ in $(seq 1 60); do
    now=$(sent_frames "$1")
    [[ $now == "$last" ]] && return 0
    last=$now
    sleep 2
  done
}
