#!/usr/bin/env bash
# The status page as a person sees it, in headless Chromium (driven over
# its DevTools pipe by tools/page_in_browser.py): a busy station (the
# engine with a real Dire Wolf and APRS-IS, a week of history, questions,
# positions heard directly and through a digipeater) reads "answering" with
# nothing that needs the operator and the week's four pictures, each with
# its words; after a restart (what it shows kept) with a stale callbook
# source, a failed run of its sources, a blocked list's bad line, a
# misspelt setting and Dire Wolf stopped, the summary on top names each problem with what to do, each
# link coloured on its own. No time wraps at 1280 pixels, and at 375 the
# page is no wider than the phone. With SCREENSHOTS set to a folder, the
# pictures README shows are saved there.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

see() {  # see WIDTH [--screenshot FILE --clip-height H]: what the page shows, as JSON
  python3 "$TEST_TOOLS/page_in_browser.py" "http://127.0.0.1:$http/" --width "$@"
}
# fact JSON PYTHON-EXPRESSION: the expression over the facts `f`, printed.
fact() { python3 -c 'import json,sys; f=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"; }

station=$WORK/station
make_station "$station" >/dev/null
rc=$station/rcommand
today=$(date -u +%F)
# What ordwin --sources keeps beside the callbook (velmod reads only this).
printf 'list\t/etc/velmo/club-members.txt\t3\t%s\n' "$today" >"$rc/qth.dat.sources"

# A week of history as velmod keeps it: questions by outcome, the radio's
# frames, each link's changes (the engine down one afternoon, velmod not
# running one night), the stations heard, the counters.
python3 - "$rc/velmod-history.txt" <<'PY'
import math, random, sys, time
random.seed(7)
now = int(time.time())
hour_now = now // 3600
lines = ["# velmod: the status page's history"]
taken_total = 0
for h in range(hour_now - 167, hour_now):
    local = (h + 1) % 24
    busy = max(0.0, math.sin((local - 6) / 24 * 2 * math.pi)) * 6 + random.random() * 2
    answered, missed = int(busy), int(random.random() * busy / 3)
    taken = answered + missed
    taken_total += taken
    lines.append("%d %d" % (h, taken))
    outcomes = {"answered": answered, "not_in_list": missed, "how_to_ask": int(random.random() * 1.4),
                "position": int(random.random() * 1.6), "privacy": 1 if random.random() < 0.04 else 0,
                "not_taken.sender_limit": int(random.random() * 1.1),
                "not_taken.queue_full": 1 if random.random() < 0.03 else 0,
                "not_taken.channel_share": 1 if random.random() < 0.03 else 0}
    words = " ".join("%s=%d" % kv for kv in outcomes.items() if kv[1])
    if words:
        lines.append("outcomes %d %s" % (h, words))
    if taken:
        lines.append("radio %d %d %d %d" % (h, taken * 4, min(11, 2 + taken), taken * 2))
start = (hour_now - 167) * 3600
lines += ["link %d up engine" % start, "link %d down engine" % (start + 62 * 3600),
          "link %d up engine" % (start + 64 * 3600), "link %d up APRS-IS" % start,
          "link %d not-running engine" % (start + 118 * 3600), "link %d not-running APRS-IS" % (start + 118 * 3600),
          "link %d up engine" % (start + 119 * 3600), "link %d up APRS-IS" % (start + 119 * 3600),
          "link %d down APRS-IS" % (start + 140 * 3600), "link %d up APRS-IS" % (start + 140 * 3600 + 1500)]
for n in range(36):
    direct = n % 3 != 0
    km = random.uniform(2, 35) if direct else random.uniform(25, 120)
    lines.append("heard %d %.1f %.0f %s OZ%dST%s" % (now - random.randint(600, 6 * 86400), km,
                 random.uniform(0, 359), "direct" if direct else "digipeated", n % 10, chr(65 + n % 26)))
lines.append("totals taken=%d answered=%d delivered=%d" % (taken_total, taken_total - 20, taken_total - 40))
lines.append("saved %d" % (now - 60))
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

port=$(free_port)
udp=$(free_port)
http=$(free_port)
server_port=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
"$BIN/aprs_is_server" "$server_port" T2TEST >>"$WORK/server.out" 2>&1 &
track_pid $!
wait_for_port "$server_port"
settings=(AGWPE_PORT="$port" VELMOD_APRSIS="127.0.0.1:$server_port" VELMOD_APRSIS_PASSCODE="$(aprs_is_passcode OZ9QTH)"
  VELMOD_HTTP="127.0.0.1:$http" VELMOD_POSITION=55.40,10.38
  VELMOD_RADIO_FRAMES_PER_MINUTE=60)
velmod_start "$station" "$WORK/velmod.err" "${settings[@]}"
wait_for_log "$WORK/velmod.err" "listening on the engine"
wait_for_log "$WORK/velmod.err" "APRS-IS login as OZ9QTH verified"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz7xyz{1' 'OZ2DEF>APRS,WIDE1-1::OZ9QTH   :oz0zz{2' 'OZ4GHI>APRS::OZ9QTH   :?{3' \
  'OZ1POS>APRS:!5530.00N/01030.00E-' 'OZ2DIG>APRS,OZ5DIG*,WIDE2-1:!5520.00N/00945.00E-'
wait_for_log "$WORK/velmod.err" "question from OZ2DEF oz0zz answered"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :ack1'
wait_for_log "$WORK/velmod.err" "the answer {1} to OZ1ABC delivered"

# --- A busy station: answering, nothing needs the operator --------------------
see 1280 --screenshot "$WORK/status-busy.png" --clip-height 2300 >"$WORK/busy.json" || fail "the browser"
expect_match "busy: the state on top" '^Answering questions on engine and APRS-IS\.$' "$(fact "$WORK/busy.json" 'f["state"]')"
expect_eq "busy: nothing needs the operator" "0 summary well" \
  "$(fact "$WORK/busy.json" 'str(len(f["problems"])) + " " + f["summary_class"]')"
expect_eq "busy: the week's four pictures" "week-questions week-links week-radio week-heard" \
  "$(fact "$WORK/busy.json" '" ".join(x["id"] for x in f["figures"])')"
expect_eq "busy: each picture has its title, description and sentence, and is drawn" True \
  "$(fact "$WORK/busy.json" 'all(x["title"] and x["desc"] and len(x["caption"]) > 40 and x["svg"]["width"] > 300 and x["svg"]["height"] > 40 for x in f["figures"])')"
questions=$(fact "$WORK/busy.json" '[x["caption"] for x in f["figures"] if x["id"] == "week-questions"][0]')
expect_match "busy: the questions' picture says how many and by outcome" \
  'stacked by what became of them: [0-9]+ in all; [0-9]+ answered; [0-9]+ not in the list;.* how to ask; [0-9]+ position answers; [0-9]+ privacy requests.*channel_share' "$questions"
expect_match "busy: the links' picture says each link's time up" \
  'engine up [0-9.]+% \(down [0-9]+ times?, the last [0-9-]+ [0-9:]+ [A-Z+0-9-]+\); APRS-IS up [0-9.]+%' \
  "$(fact "$WORK/busy.json" 'f["figures"][1]["caption"]')"
expect_match "busy: the radio beside its budget" 'beside the budget of 60 a minute.*the busiest minute carried [0-9]+' \
  "$(fact "$WORK/busy.json" 'f["figures"][2]["caption"]')"
expect_match "busy: the stations heard, direct and through a digipeater apart" \
  '[0-9]+ heard directly, the farthest .*; [0-9]+ through digipeaters, the farthest ' \
  "$(fact "$WORK/busy.json" 'f["figures"][3]["caption"]')"
json=$(curl -s "http://127.0.0.1:$http/status.json")
expect_match "busy: the digipeated station heard as such" '"answering_questions":true,"state":"Answering questions on engine and APRS-IS","problems":\[\]' "$json"
page=$(curl -s "http://127.0.0.1:$http/")
expect_match "busy: the station heard through OZ5DIG is a digipeated point" '<rect class="digipeated"[^>]*><title>OZ2DIG: [0-9]+ km [NESW]+, through digipeaters' "$page"
expect_match "busy: the one heard directly a direct one" '<circle class="direct"[^>]*><title>OZ1POS: [0-9]+ km [NESW]+, heard directly' "$page"
expect_eq "busy: no time wraps at 1280 pixels" "[]" "$(fact "$WORK/busy.json" 'f["wrapped_times"]')"
expect_eq "busy: no wider than the window at 1280" "True []" \
  "$(fact "$WORK/busy.json" 'str(f["scroll_width"] <= f["width"]) + " " + str(f["too_wide"])')"
expect_eq "busy: both links up, both green" "True True" \
  "$(fact "$WORK/busy.json" '" ".join(str(l["up"] and l["colour"] == "rgb(0, 102, 0)") for l in f["links"])')"
delivered=$(fact <(echo "$json") 'f["totals"]["delivered"]')
events=$(fact <(echo "$json") 'len(f["events"])')

# --- After a restart, with problems ---------------------------------------------
velmod_stop
printf 'list\t/etc/velmo/club-members.txt\t3\t%s\nfcc-uls\t/var/lib/velmo/l_amat.zip\t1200000\t2026-01-02\n' \
  "$today" >"$rc/qth.dat.sources"
printf 'OZ1SPAM\nnot a call!\n' >"$rc/blocked.txt"
ran=$(( $(date +%s) - 3600 ))
printf 'started\t%s\nended\t%s\nresult\tfailed\nsaid\tl_amat.zip: holds no HD.dat\n' "$ran" "$((ran + 60))" >"$rc/qth.dat.run"
velmod_start "$station" "$WORK/velmod2.err" "${settings[@]}" VELMOD_KISS_DEVICE=/dev/ttyUSB0
wait_for_log "$WORK/velmod2.err" "listening on the engine"
json=$(curl -s "http://127.0.0.1:$http/status.json")
expect_eq "after a restart: the parts delivered still counted" "$delivered" "$(fact <(echo "$json") 'f["totals"]["delivered"]')"
expect_eq "after a restart: the events still listed" "$events" "$(fact <(echo "$json") 'len(f["events"])')"
dw_stop
wait_for_log "$WORK/velmod2.err" "engine link lost\|engine not reachable"
sleep 1
see 1280 --screenshot "$WORK/status-problem.png" --clip-height 1100 >"$WORK/problem.json" || fail "the browser"
expect_eq "problem: the state on top" "Answering questions on APRS-IS; not on engine (down)." \
  "$(fact "$WORK/problem.json" 'f["state"]')"
expect_eq "problem: each problem, in order" "link_down unknown_setting callbook_run_failed callbook_stale list_line_no_entry" \
  "$(fact "$WORK/problem.json" '" ".join(p["kind"] for p in f["problems"])')"
expect_eq "problem: each with since when and what to do" True \
  "$(fact "$WORK/problem.json" 'all(" since " in p["text"] and "What to do: " in p["text"] for p in f["problems"])')"
expect_match "problem: the engine down, since when, and Dire Wolf named" \
  'engine is down: .* since [0-9-]+ [0-9:]+ [A-Z+0-9-]+, just now.What to do: Check that Dire Wolf runs' \
  "$(fact "$WORK/problem.json" '[p["text"] for p in f["problems"] if p["kind"] == "link_down"][0]')"
expect_match "problem: the failed run since it ended, and what to do" \
  'failed: l_amat.zip: holds no HD.dat; the callbook as it was is kept since [0-9-]+ [0-9:]+ [A-Z+0-9-]+, 5[89] min ago.What to do: Read what it said' \
  "$(fact "$WORK/problem.json" '[p["text"] for p in f["problems"] if p["kind"] == "callbook_run_failed"][0]')"
expect_match "problem: the misspelt setting and the one meant" 'VELMOD_KISS_DEVICE is set, but no setting has that name.*did you mean VELMOD_KISS' \
  "$(fact "$WORK/problem.json" 'f["problems"][1]["text"]')"
expect_eq "problem: each link coloured on its own" "engine rgb(170, 0, 0) APRS-IS rgb(0, 102, 0)" \
  "$(fact "$WORK/problem.json" '" ".join(l["text"].split()[0] + " " + l["colour"] for l in f["links"])')"
expect_eq "problem: no time wraps at 1280 pixels" "[]" "$(fact "$WORK/problem.json" 'f["wrapped_times"]')"
see 375 --height 800 --screenshot "$WORK/status-phone.png" --clip-height 1500 >"$WORK/phone.json" || fail "the browser"
expect_eq "on a phone (375 pixels): no wider than the phone" "True []" \
  "$(fact "$WORK/phone.json" 'str(f["scroll_width"] <= 375) + " " + str(f["too_wide"])')"
expect_eq "on a phone: every picture within it" True \
  "$(fact "$WORK/phone.json" 'all(x["right"] <= 375 and x["svg"]["width"] > 200 for x in f["figures"])')"
expect_eq "on a phone: the five problems on top" 5 "$(fact "$WORK/phone.json" 'len(f["problems"])')"
metrics=$(curl -s "http://127.0.0.1:$http/metrics")
expect_match "metrics: the problems by kind" 'velmod_problems\{kind="link_down"\} 1' "$metrics"
expect_match "metrics: answering" 'velmod_answering 1' "$metrics"
for shot in busy problem phone; do
  [[ -s "$WORK/status-$shot.png" ]] && echo "ok: a screenshot, $shot" || fail "no screenshot of $shot"
done
[[ -n "${SCREENSHOTS:-}" ]] && cp "$WORK/status-busy.png" "$WORK/status-problem.png" "$WORK/status-phone.png" "$SCREENSHOTS/"
stop_all
finish
