#!/usr/bin/env bash
# Run inside a fresh Debian guest (tests/e2e/newcomer_test.sh): README's
# operator steps, made into /scenario/steps by tests/tools/readme_steps.py,
# one by one as an operator types them, then the questions of README's
# table sent from a phone (tests/guest/phone.py, audio into Dire Wolf) and
# what Dire Wolf transmitted compared with what README says comes back.
# Prints "ok: ..." and "FAIL: ..." lines and, last, "scenario done".
set -uo pipefail
FAILURES=0
ok() { echo "ok: $1"; }
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do ((SECONDS < end)) || return 1; sleep 0.5; done
}
# step COMMAND: one of README's steps; its output is kept. The operator
# answers "y" where a step asks (apt's "Do you want to continue?").
step() {
  echo "\$ $1" >>/root/steps.out
  if bash -c "$1" >>/root/steps.out 2>&1 <<<"y"; then ok "README step: $1"; else
    fail "README step failed: $1"
    tail -20 /root/steps.out
  fi
}
said() { journalctl -q -u velmod -o cat | grep -qF -- "$1"; }
expect_said() { if within 30 said "$1"; then ok "the journal says what README says: $1"; else fail "the journal never said \"$1\""; fi; }
expect_printed() { if grep -qF -- "$1" /root/steps.out; then ok "velmo --print printed what README shows"; else fail "velmo --print did not print \"$1\""; fi; }
# transmitted N TEXT: Dire Wolf has transmitted N frames holding TEXT.
transmitted() { (($(journalctl -q -u direwolf -o cat | grep -F -- "$2" | grep -c '^\[0L\]') >= $1)); }
# ask N QUESTION ANSWER: the phone N0ABC-7 asks QUESTION numbered N; the
# station acknowledges it and transmits ANSWER (at least twice).
ask() {
  python3 /scenario/phone.py 7355 "N0ABC-7>APDR16,WIDE1-1::OZ9QTH-10:$2{$1"
  if within 20 transmitted 1 ":N0ABC-7  :ack$1"; then ok "\"$2\" acknowledged"; else fail "\"$2\" not acknowledged"; fi
  # An answer from the callbook goes twice; the answer to "?" once.
  local copies=2
  [[ $2 == "?" ]] && copies=1
  if within 40 transmitted "$copies" ":N0ABC-7  :$3{"; then ok "\"$2\" answered as README says: $3"; else
    fail "\"$2\" not answered \"$3\""
    journalctl -q -u direwolf -o cat | grep '^\[0L\]' | tail -5
  fi
  # The phone acknowledges what it received, as every app does.
  local number
  number=$(journalctl -q -u direwolf -o cat | grep -F ":N0ABC-7  :$3{" | tail -1 | sed 's/.*{//; s/}.*//')
  python3 /scenario/phone.py 7355 "N0ABC-7>APDR16,WIDE1-1::OZ9QTH-10:ack$number"
}
# The host name in /etc/hosts, as the Debian installer writes it (sudo looks it up).
grep -q "guest" /etc/hosts || echo "127.0.1.1 guest" >>/etc/hosts
source /scenario/steps
echo "$FAILURES check(s) failed"
echo "scenario done"
