/*
 * Writes the counters, the events and the near calls as one-line records and reads them back. Each
 * writer has a loader that takes the fields in the same order, so the two must change together.
 * The tables kCounters and kKinds serve both directions, which keeps each word spelled in one
 * place. A loader returns an empty string on success, otherwise why the line is refused.
 */
#include "velmod/page/status_history_text.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "velmod/core/kept_text.h"

namespace velmod {
namespace {

using Counter = std::uint64_t StatusSnapshot::*;
// A pointer to member, not to a value, so that one table can read a const snapshot and fill
// another.
struct CounterKey {
  const char* key;
  Counter counter;
};
// The keys are part of the saved format. If one is renamed, LoadTotals no longer finds the count
// saved under the old key and passes it over.
const CounterKey kCounters[] = {
    {"taken", &StatusSnapshot::taken_total},
    {"answered", &StatusSnapshot::answered_total},
    {"not_taken", &StatusSnapshot::not_taken_total},
    {"repeats", &StatusSnapshot::repeats_total},
    {"failed", &StatusSnapshot::failed_total},
    {"will_retry", &StatusSnapshot::retries_total},
    {"given_up", &StatusSnapshot::given_up_total},
    {"not_sent", &StatusSnapshot::not_sent_total},
    {"how_to_ask", &StatusSnapshot::how_to_ask_total},
    {"position_answers", &StatusSnapshot::position_answers_total},
    {"privacy_answers", &StatusSnapshot::privacy_answers_total},
    {"delivered", &StatusSnapshot::delivered_total},
    {"not_confirmed", &StatusSnapshot::not_confirmed_total},
    {"refused", &StatusSnapshot::refused_total},
    {"blocked", &StatusSnapshot::blocked_total},
    {"beacons", &StatusSnapshot::beacons_total},
};

// Each kind as the file names it: a word that stays when the page's names change.
const std::pair<QuestionEventKind, const char*> kKinds[] = {
    {QuestionEventKind::Taken, "taken"},           {QuestionEventKind::Repeat, "repeat"},
    {QuestionEventKind::NotTaken, "not_taken"},    {QuestionEventKind::Answered, "answered"},
    {QuestionEventKind::Failed, "failed"},         {QuestionEventKind::WillRetry, "will_retry"},
    {QuestionEventKind::GivenUp, "given_up"},
    {QuestionEventKind::NotSent, "not_sent"},      {QuestionEventKind::HowToAsk, "how_to_ask"},
    {QuestionEventKind::Delivered, "delivered"},   {QuestionEventKind::NotConfirmed, "not_confirmed"},
    {QuestionEventKind::Refused, "refused"},       {QuestionEventKind::Blocked, "blocked"},
    {QuestionEventKind::PositionAnswered, "position_answered"},
    {QuestionEventKind::PrivacyAnswered, "privacy_answered"},
    {QuestionEventKind::NearCall, "near_call"},
};

}  // namespace

std::string TotalsLine(const StatusSnapshot& s) {
  std::string line;
  KeptRecord record(line, "totals");
  for (const auto& [key, counter] : kCounters) record.Word(std::string(key) + "=" + std::to_string(s.*counter));
  // Reason 0 is not written, and LoadTotals does not look for it either.
  for (int r = 1; r < NotTakenReasons; ++r) {
    record.Word(std::string("not_taken.") + NotTakenReasonName(static_cast<NotTakenReason>(r)) + "=" +
                std::to_string(s.not_taken_by[r]));
  }
  return line;
}

// Reads KEY=COUNT words in any order. A counter the line does not name keeps its value, and those
// set before a bad count stay set.
std::string LoadTotals(KeptFields& fields, StatusSnapshot& s) {
  while (!fields.AtEnd()) {
    const auto word = fields.RawWord();
    if (word.empty()) continue;
    const auto equals = word.find('=');
    const auto key = NotTakenReasonAsNamedNow(word.substr(0, equals));
    // Without an equals sign the whole word is the key and the count is parsed from an empty text.
    KeptFields number(equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1));
    // The limit of eighteen nines fits a signed 64-bit number, so the cast to unsigned below loses
    // nothing.
    const auto count = number.Number(key, 0, 999999999999999999LL);
    if (!count) return count.error().message();
    std::uint64_t* into = nullptr;
    for (const auto& [name, counter] : kCounters) {
      if (key == name) into = &(s.*counter);
    }
    for (int r = 1; r < NotTakenReasons; ++r) {
      if (key == std::string("not_taken.") + NotTakenReasonName(static_cast<NotTakenReason>(r))) into = &s.not_taken_by[r];
    }
    // A counter a later velmod added is left to it.
    if (into) *into = static_cast<std::uint64_t>(*count);
  }
  return "";
}

// Note has no word in kKinds and would be written with an empty kind; Record returns before a note
// can be listed.
std::string EventLine(const StatusEvent& e) {
  const char* kind = "";
  for (const auto& [k, word] : kKinds) {
    if (k == e.kind) kind = word;
  }
  std::string line;
  KeptRecord record(line, "event");
  record.Seconds(e.at).Word(kind).Word(NotTakenReasonName(e.reason)).Link(e.link).Text(e.sender).Text(e.heard).Text(
      e.detail);
  // The answer's form on the air, the fourth text, only where it has one.
  if (!e.air.empty()) record.Text(e.air);
  return line;
}

std::string LoadEvent(KeptFields& fields, StatusEvent& e) {
  const char* const why = "not a time, a kind, a reason and a link, then three or four texts";
  // Four words come before the texts: time, kind, reason and link. Checking their number first
  // lets the raw reads below rely on them being there.
  if (fields.WordsLeft() != 4) return why;
  const auto time = fields.Seconds("time");
  if (!time) return time.error().message();
  const auto kind_text = fields.RawWord();
  // An answer stopped by its time limit (an earlier velmod's) failed.
  const std::string_view kind_word = kind_text == "stopped" ? std::string_view("failed") : kind_text;
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind_word == k.second; });
  // The message quotes the word as it stood in the file, not the one put in its place.
  if (kind == std::end(kKinds)) return "\"" + std::string(kind_text) + "\" is no kind of event";
  int reason = 0;
  const std::string reason_word = NotTakenReasonAsNamedNow(fields.RawWord());
  while (reason < NotTakenReasons && reason_word != NotTakenReasonName(static_cast<NotTakenReason>(reason))) ++reason;
  const auto link_word = fields.RawWord();
  const auto link = ParseLinkText(link_word);
  // The search above ends at NotTakenReasons when no name matches. A link that does not parse is
  // accepted only as the word "none", which becomes a default LinkId below.
  if (reason == NotTakenReasons || (!link && link_word != "none")) return "no reason or link";
  const auto sender = fields.Text("sender");
  const auto heard = fields.Text("text heard");
  const auto detail = fields.Text("detail");
  // A line that ends after three texts gets an empty air, matching EventLine, which leaves the
  // fourth text out when it is empty.
  const auto air = fields.AtEnd() ? base::Result<std::string>(std::string()) : fields.Text("answer on the air");
  if (!sender || !heard || !detail || !air || !fields.AtEnd()) return why;
  // The event is assigned only once every field has been read, so a refused line leaves it
  // untouched.
  e = {*time, kind->first, *sender, *heard, *detail, link.value_or(LinkId{}), static_cast<NotTakenReason>(reason), *air};
  return "";
}

std::string NearCallLine(const StatusSnapshot::NearCallView& near) {
  std::string line;
  // The time comes first and the sender last, as the only text; LoadNearCall relies on this order.
  KeptRecord(line, "near").Seconds(near.last).Number(static_cast<long long>(near.messages)).Word(near.call).Text(
      near.last_sender);
  return line;
}

std::string LoadNearCall(KeptFields& fields, StatusSnapshot::NearCallView& near) {
  if (fields.WordsLeft() != 3) return "not a time, a count and a call, then a sender";
  const auto time = fields.Seconds("time");
  if (!time) return time.error().message();
  // At least 1, since Record raises the count before it keeps an entry.
  const auto messages = fields.Number("count", 1, 999999999999LL);
  if (!messages) return messages.error().message();
  const auto call = fields.Word("call");
  const auto sender = fields.Text("sender");
  if (!call || !sender || !fields.AtEnd()) return "not a time, a count and a call, then a sender";
  // The struct's order differs from the line's: call, sender, count, time here, but time, count,
  // call, sender in the file.
  near = {*call, *sender, static_cast<std::uint64_t>(*messages), *time};
  return "";
}

}  // namespace velmod
