#!/usr/bin/env bash
# The windows under Xvfb, driven like a person would with xdotool: velmo's
# list window and its failure message box, closing it while it waits, and
# ordwin's button and open-file dialog.
BIN=$1
source "$(dirname "$0")/lib.sh"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/lsan.supp"

display=:$((100 + RANDOM % 400))
# -noreset: by default Xvfb resets whenever its last client leaves, and a
# program connecting during that moment cannot open the display.
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; cleanup' EXIT
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# find_window NAME-REGEX: the window's id, waiting up to 10 s.
find_window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'; }
# Non-white pixels in a region of the screen: something is drawn there.
ink() { timeout 10 import -window root -crop "$3x$4+$1+$2" txt:- | grep -vc '#FFFFFF'; }

station=$WORK/station
make_station "$station"
port=$(free_port)

# velmo with no engine: window, failure box, OK, then the run goes on to its
# end with nothing sent or logged. (The resend delay leaves the window open
# for the checks below, also on a busy machine.)
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=300 VELMO_RESEND_DELAY_MS=8000 \
  exec "$BIN/velmo" oz7xyz >"$WORK/out" 2>"$WORK/err") &
pid=$!
form=$(find_window '^AGW/UIView QTH Remote server\.$')
expect_eq "velmo's window opens" 0 $?
read -r x y w h < <(geometry "$form")
expect_eq "the window's client area (4680 x 2985 twips)" "312 199" "$w $h"
box=$(find_window '^velmo$')
expect_eq "the failure message box, titled with the program's name" 0 $?
read -r bx by bw bh < <(geometry "$box")
sleep 0.5
timeout 10 import -window root "$WORK/failure.png"
expect_eq "the run waits for OK" "running" "$(kill -0 $pid 2>/dev/null && echo running)"
xdotool key --window "$box" Return 2>/dev/null
sleep 0.3
# The list at (480, 240) twips: the request lines and the answer are drawn there.
list_ink=$(ink $((x + 32)) $((y + 16)) 233 147)
timeout 10 import -window "$form" "$WORK/velmo-window.png"
# Resized, the window grows; the list keeps its place and size (no white list
# area appears right of or below where it was).
xdotool windowsize "$form" 500 350
sleep 0.3
white() { timeout 10 import -window root -crop "$3x$4+$1+$2" txt:- | grep -c '#FFFFFF'; }
expect_eq "resized: the list keeps its size" "0 0" "$(white $((x + 270)) $((y + 20)) 200 120) $(white $((x + 40)) $((y + 170)) 200 150)"
expect_match "resized: the list is still there" '^[1-9]' "$(white $((x + 40)) $((y + 20)) 200 120)"
wait $pid
expect_eq "after OK the run goes on to its end, nothing sent (status 4)" 4 $?
(( list_ink > 1500 )) && echo "ok: the list shows entries ($list_ink dark pixels)" || fail "the list looks empty ($list_ink)"
expect_eq "the terminal gets no list lines" "" "$(cat "$WORK/out")"
expect_eq "nothing went out, nothing was logged" 0 "$(log_lines)"

# SIGTERM, SIGINT or SIGHUP while the failure box waits for OK: velmo ends at
# once with the signal's status, the box gone, nothing sent or logged.
lines=$(log_lines)
for sig in TERM INT HUP; do
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=300 exec "$BIN/velmo" oz7xyz >/dev/null 2>"$WORK/err") &
  pid=$!
  box=$(find_window '^velmo$')
  expect_eq "SIG$sig: the failure box is up" 0 $?
  kill -s "$sig" "$pid"
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  expect_eq "SIG$sig: velmo ended within 3 s" "" "$(kill -0 "$pid" 2>/dev/null && echo running)"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  expect_eq "SIG$sig: its status" $((128 + $(kill -l "$sig"))) "$status"
done
expect_eq "no box left behind" "" "$(xdotool search --onlyvisible --name '^velmo$' 2>/dev/null)"
expect_eq "nothing logged after the signals" "$lines" "$(log_lines)"

# Closing the window during the first wait: nothing read, sent or logged.
lines=$(log_lines)
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=20000 exec "$BIN/velmo" oz7xyz >"$WORK/out" 2>"$WORK/err") &
pid=$!
form=$(find_window '^AGW/UIView QTH Remote server\.$')
xdotool key --window "$form" Escape 2>/dev/null
wait $pid
expect_eq "closing the window ends the run (status 3)" 3 $?
expect_eq "nothing was sent" "" "$(cat "$WORK/err")"
expect_eq "no log line" "$lines" "$(log_lines)"

# An error that stops the run is shown in a message box too.
mv "$station/rcommand/rcsetup.txt" "$WORK/rcsetup.away"
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 exec "$BIN/velmo" oz7xyz >"$WORK/out" 2>"$WORK/err") &
pid=$!
box=$(find_window '^velmo$')
expect_eq "a stopping error: message box" 0 $?
timeout 10 import -window "$box" "$WORK/velmo-error.png"
xdotool key --window "$box" Return 2>/dev/null
wait $pid
expect_eq "a stopping error: exit status after OK" 1 $?
expect_match "a stopping error: also on standard error" 'rcsetup.txt: cannot open' "$(cat "$WORK/err")"
mv "$WORK/rcsetup.away" "$station/rcommand/rcsetup.txt"

# The front end can be forced.
(cd "$station" && AGWPE_PORT=$port VELMO_UI=terminal VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 "$BIN/velmo" oz2kb 2>/dev/null | tail -n 1 >"$WORK/out")
expect_eq "VELMO_UI=terminal on a desktop" "OZ2KB-Karl-Aalborg" "$(cat "$WORK/out")"
(cd "$station" && DISPLAY= VELMO_UI=window "$BIN/velmo" oz2kb >/dev/null 2>"$WORK/err")
expect_eq "VELMO_UI=window without a display is refused" 2 $?
expect_match "and says why" 'no X display' "$(cat "$WORK/err")"

# ordwin shows the desktop's own file dialog (GTK's) where FLTK may use it.
# FLTK's option FNFCUsesGTK:0 in a user's preferences turns it off; the
# steps below drive FLTK's own dialog that way, as such a user gets it.
fltk_only_home() {
  mkdir -p "$1/.fltk/fltk.org"
  printf '; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:0\n' \
    >"$1/.fltk/fltk.org/fltk.prefs"
}
mkdir -p "$WORK/gtk-home/textfiles" "$WORK/prog"
cp "$BIN/ordwin" "$BIN/velmo-windows.so" "$WORK/prog/"
if dpkg -s libgtk-3-0 >/dev/null 2>&1; then
  (cd / && HOME=$WORK/gtk-home exec "$WORK/prog/ordwin" >"$WORK/out" 2>&1) &
  pid=$!
  form=$(find_window '^Kelvarn / Ravono - QTH Text Compiler\.$')
  read -r x y w h < <(geometry "$form")
  xdotool mousemove $((x + 80 + 64)) $((y + 8 + 12)) click 1
  dialog=$(find_window '^Load QTH text\.$')
  expect_eq "with GTK there: the desktop's dialog opens" 0 $?
  expect_match "it is GTK's" '[Gg]tk' "$(xprop -id "$dialog" WM_CLASS 2>/dev/null) $(xprop -id "$dialog" 2>/dev/null | grep -io 'gtk' | head -n 1)"
  sleep 1
  timeout 10 import -window "$dialog" "$WORK/ordwin-desktop-dialog.png"
  xdotool key --window "$dialog" Escape 2>/dev/null
  sleep 0.5
  expect_eq "cancelling it leaves the window open" "running" "$(kill -0 $pid 2>/dev/null && echo running)"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
fi
fltk_only_home "$WORK/fltk-home"
export HOME=$WORK/fltk-home

# ordwin: the button, the dialog in textfiles, a picked list becomes qth.dat.
mkdir -p "$WORK/prog/textfiles"
cp "$BIN/ordwin" "$BIN/velmo-windows.so" "$WORK/prog/"
cp "$station/stations.txt" "$WORK/prog/textfiles/"
(cd / && exec "$WORK/prog/ordwin" >"$WORK/out" 2>&1) &
pid=$!
form=$(find_window '^Kelvarn / Ravono - QTH Text Compiler\.$')
expect_eq "ordwin's window opens" 0 $?
read -r x y w h < <(geometry "$form")
expect_eq "its client area (4590 x 675 twips)" "306 45" "$w $h"
timeout 10 import -window "$form" "$WORK/ordwin-window.png"
click_button() { xdotool mousemove $((x + 80 + 64)) $((y + 8 + 12)) click 1; }

click_button                                  # the button, then Cancel
dialog=$(find_window '^Load QTH text\.$')
expect_eq "the open-file dialog" 0 $?
read -r dx dy dw dh < <(geometry "$dialog")
timeout 10 import -window "$dialog" "$WORK/ordwin-dialog.png"
xdotool mousemove $((dx + 445)) $((dy + 357)) click 1
sleep 0.5
expect_eq "cancel leaves the window open" "running" "$(kill -0 $pid 2>/dev/null && echo running)"
expect_eq "cancel touches no file" "absent" "$(test -e "$WORK/prog/qth.dat" && echo present || echo absent)"

click_button                                  # the button again, pick the list
dialog=$(find_window '^Load QTH text\.$')
read -r dx dy dw dh < <(geometry "$dialog")
xdotool mousemove $((dx + 60)) $((dy + 74)) click --repeat 2 --delay 80 1
wait $pid
expect_eq "a picked file is converted and the program ends" 0 $?
expect_eq "qth.dat beside the program" 738 "$(stat -c %s "$WORK/prog/qth.dat" 2>/dev/null)"
expect_eq "silently" "" "$(grep -v -e '^-*$' -e 'Suppressions' -e 'count' -e 'libfontconfig' "$WORK/out")"

# A failed conversion is shown in a message box and ends the program.
mkdir "$WORK/prog/qth.dat.new" && rm "$WORK/prog/qth.dat" && mv "$WORK/prog/qth.dat.new" "$WORK/prog/qth.dat"
(cd / && exec "$WORK/prog/ordwin" >"$WORK/out" 2>&1) &
pid=$!
form=$(find_window '^Kelvarn / Ravono - QTH Text Compiler\.$')
read -r x y w h < <(geometry "$form")
click_button
dialog=$(find_window '^Load QTH text\.$')
read -r dx dy dw dh < <(geometry "$dialog")
xdotool mousemove $((dx + 60)) $((dy + 74)) click --repeat 2 --delay 80 1
box=$(find_window '^ordwin$')
expect_eq "a failed conversion: message box" 0 $?
xdotool key --window "$box" Return 2>/dev/null
wait $pid
expect_eq "a failed conversion: non-zero exit" 1 $?
expect_match "a failed conversion: the file and the reason" 'qth.dat: is a directory' "$(cat "$WORK/out")"

# Installed, started the way the desktop entry starts it: no textfiles folder
# beside the program (the system's /usr/bin), so the dialog opens in the
# user's home, and the station file goes there too, as the window says.
exec_line=$(sed -n 's/^Exec=//p' "$(dirname "$0")/../../packaging/ordwin.desktop")
expect_eq "the desktop entry starts ordwin --desktop" "ordwin --desktop" "$exec_line"
mkdir -p "$WORK/staged/usr/bin" "$WORK/staged/usr/lib/velmo/desktop" "$WORK/home"
fltk_only_home "$WORK/home"
cp "$BIN/ordwin" "$WORK/staged/usr/bin/"
cp "$BIN/velmo-windows.so" "$WORK/staged/usr/lib/velmo/desktop/"
chmod 555 "$WORK/staged/usr/bin"
cp "$station/stations.txt" "$WORK/home/"
(cd / && HOME=$WORK/home exec "$WORK/staged/usr/bin/${exec_line%% *}" ${exec_line#* } >"$WORK/out" 2>&1) &
pid=$!
form=$(find_window '^Kelvarn / Ravono - QTH Text Compiler\.$')
expect_eq "the desktop entry's window opens" 0 $?
read -r x y w h < <(geometry "$form")
expect_eq "it is taller by the line that names the station file" "306 67" "$w $h"
timeout 10 import -window "$form" "$WORK/ordwin-desktop.png"
# The note is drawn under the button: dark pixels there.
note_ink=$(convert "$WORK/ordwin-desktop.png" -crop 300x18+3+46 -threshold 50% -negate -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
((note_ink > 50)) && echo "ok: the window names the station file ($note_ink dark pixels)" || fail "no note under the button ($note_ink)"
click_button
dialog=$(find_window '^Load QTH text\.$')
read -r dx dy dw dh < <(geometry "$dialog")
xdotool mousemove $((dx + 60)) $((dy + 74)) click --repeat 2 --delay 80 1
wait $pid
expect_eq "desktop: the list picked in home is converted" 0 $?
expect_eq "desktop: the station file in home, as the window said" 738 "$(stat -c %s "$WORK/home/qth.dat" 2>/dev/null)"
expect_eq "desktop: nothing written beside the program" "ordwin" "$(ls "$WORK/staged/usr/bin")"
chmod 755 "$WORK/staged/usr/bin"
HOME=$WORK/home DISPLAY= "$BIN/ordwin" --desktop 2>"$WORK/err"
expect_eq "--desktop without a display: status" 2 $?

mkdir -p "$WORK/shots" && cp "$WORK"/*.png "$WORK/shots/" 2>/dev/null
[[ -n "${SCREENSHOTS:-}" ]] && cp "$WORK"/*.png "$SCREENSHOTS/"
finish
