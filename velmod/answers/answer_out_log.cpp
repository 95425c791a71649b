// The answer half's kept text and its request log lines: what a restart
// reads back (the parts awaited, and the lines owed: "log ASKER NUMBERS
// LENGTH REPLY", LENGTH "-" until the line is being written, then the
// log's length before it), and the line's note before and after it is
// appended.
#include "velmod/answers/answer_out.h"
#include "velmod/core/kept_text.h"

namespace velmod {
namespace {

std::string Parts(std::size_t count) { return std::to_string(count) + " answer part" + (count == 1 ? "" : "s"); }

}  // namespace

// Writes what Load reads back: the awaited parts' own lines from delivery_, then a line for each
// owed answer whose reply fits on one. A change to a record's words needs the same change in
// LoadLogLine or LoadVelmosLine, or the next start skips the line as damaged.
std::string AnswerOut::KeptText() const {
  std::string text = delivery_.Text();
  for (const auto& [key, owed] : owed_) {
    // A record is one line that ends with the reply, so a break inside the reply would split it in
    // two; such an answer stays owed in memory but is not kept across a restart.
    if (owed.reply.find_first_of("\r\n") != std::string::npos) continue;
    if (owed.velmos_by) {
      KeptRecord(text, "owed").Utc(*owed.velmos_by).Word(owed.asker).Rest(owed.reply);
      continue;
    }
    std::string numbers;
    for (const auto& number : owed.numbers) numbers += (numbers.empty() ? "" : ",") + number;
    KeptRecord record(text, "log");
    record.Word(owed.asker).Word(numbers);
    if (owed.pending) {
      record.Number(static_cast<long long>(*owed.pending));
    } else {
      record.Word("-");
    }
    record.Rest(owed.reply);
  }
  return text;
}

KeepAnswers AnswerOut::Kept() {
  // The flag falls as soon as the text is made, so the text returned has to reach the file:
  // nothing here raises the flag again if it does not.
  unkept_ = false;
  return {KeptText()};
}

base::Status AnswerOut::LoadLogLine(KeptFields& fields) {
  const auto asker = fields.Call("asker");
  if (!asker) return asker.error();
  const std::string numbers(fields.RawWord());
  const std::string length(fields.RawWord());
  const auto reply = fields.Rest();
  Owed owed{asker->text() + " ", std::nullopt, asker->text(), std::string(reply.value_or("")), {}, {}, {}};
  // "12,13" gives "12" up to the comma at 2, then "13" up to the size, 5, which stands in for the
  // comma not found; at is then 6 and the loop ends.
  for (std::size_t at = 0; at < numbers.size();) {
    const std::size_t comma = std::min(numbers.find(',', at), numbers.size());
    owed.numbers.push_back(numbers.substr(at, comma - at));
    at = comma + 1;
  }
  if (owed.numbers.empty() || owed.numbers.front().empty() || !reply) {
    return base::Error("not an asker, the answer's numbers, the log's length or -, and the answer");
  }
  owed.key += owed.numbers.front();
  if (length != "-") {
    KeptFields pending(length);
    const auto size = pending.Number("log's length", 0, 1LL << 62);
    if (!size) return size.error();
    owed.pending = static_cast<std::uint64_t>(*size);
  }
  // A part that is no longer awaited, or was sent, went out; one kept
  // unsent goes, and the line with it.
  for (const auto& number : owed.numbers) owed.out.push_back(!delivery_.Unsent(owed.asker, number));
  owed.handed.assign(owed.numbers.size(), true);
  owed_.insert_or_assign(owed.key, std::move(owed));
  return base::Ok();
}

Actions AnswerOut::Load(const std::string& text, TimePoint now, WallTime wall) {
  Actions actions;
  std::vector<AnswerCopy> stale;
  // The parts first, wherever their lines stand: a line owed is written
  // only once the parts it waits for went out.
  for (const bool parts : {true, false}) {
    KeptLines lines(text);
    while (const auto line = lines.Next()) {
      KeptFields fields(*line);
      const std::string_view word = fields.RawWord();
      // Each line is read in just one of the two passes, so a damaged one is said once; a line
      // with an unknown word falls to the second.
      if ((word == "part" || word == "unsent") != parts) continue;
      const base::Status read = parts            ? delivery_.LoadPart(fields, word == "part", now, wall, stale)
                                : word == "log"  ? LoadLogLine(fields)
                                : word == "owed" ? LoadVelmosLine(fields, now, wall)
                                                 : base::Error("no line velmod writes there");
      if (!read) actions.push_back(Note("velmod-answers.txt: " + lines.Damaged(read.error().message()) + ": skipped"));
    }
    const auto cut = lines.CutLine();
    if (cut && !parts) actions.push_back(Note("velmod-answers.txt: " + *cut + ": skipped"));
  }
  for (auto& [key, owed] : owed_) {
    if (owed.velmos_by) {
      actions.push_back(Note("the request log line of the answer to " + owed.asker +
                             " begun before the restart is looked for once its velmo has ended; no question is "
                             "answered until then"));
      continue;
    }
    if (owed.pending) {
      // Being written when the velmod before stopped: in once, whether it
      // went in then or goes in now.
      actions.push_back(LogAnswer{key, owed.asker, owed.reply, owed.pending});
      owed.pending.reset();
      continue;
    }
    const std::size_t before = actions.size();
    Progress(owed, actions);
    if (actions.size() == before) {
      actions.push_back(Note("the request log line of the answer to " + owed.asker +
                             " begun before the restart is written once its parts went out"));
    }
  }
  for (const auto& copy : stale) actions.push_back(GiveUp(copy, "its resends all fell due while velmod was down", false));
  if (!stale.empty()) {
    actions.push_back(Note(Parts(stale.size()) + " given up (not confirmed): " + (stale.size() == 1 ? "its" : "their") +
                           " resends all fell due while velmod was down"));
    for (const auto& copy : stale) NeverOut(copy, actions);
    // The text read at this start still names the parts given up, so it is kept anew, after
    // NeverOut has dealt with the answers they belonged to.
    actions.push_back(Kept());
  }
  if (const auto awaited = delivery_.awaited()) {
    actions.push_back(Note(Parts(awaited) + " from before the restart awaited until acknowledged"));
  }
  return Wake(actions);
}

// Sets the length that makes LogLinePending true until LogLineEnded drops the entry or
// LogLineDeferred clears it. The text returned has to be in the file before the line is appended:
// a restart between the two would otherwise find "-" and have no length to compare the log with.
KeepAnswers AnswerOut::LogLineBegins(const std::string& key, std::uint64_t size) {
  if (const auto at = owed_.find(key); at != owed_.end()) at->second.pending = size;
  return Kept();
}

Actions AnswerOut::LogLineEnded(const std::string& key, Logged logged, const std::string& why) {
  const auto at = owed_.find(key);
  if (at == owed_.end()) return {};
  // Taken out whole before Kept runs below, so that the text kept no longer owes the line while
  // asker, reply and question are still at hand for the actions.
  const Owed owed = std::move(at->second);
  owed_.erase(at);
  Actions actions;
  const std::string what = "the request log line of the answer to " + owed.asker +
                           (owed.taken ? std::string() : " begun before the restart");
  switch (logged) {
    case Logged::Now:
      if (!owed.taken) actions.push_back(Note(what + " is written"));
      break;
    case Logged::Before: actions.push_back(Note(what + " was written before the restart")); break;
    case Logged::Failed: actions.push_back(Note(what + " could not be written: " + why)); break;
  }
  // A line that failed settles the question too: it is not tried again. An answer read back at a
  // start has no question, so it gives neither action.
  if (owed.taken) {
    actions.push_back(EventOf(QuestionEventKind::Answered, *owed.taken, owed.reply));
    actions.push_back(SettleQuestion{owed.taken->id});
  }
  actions.push_back(Kept());
  return actions;
}

Actions AnswerOut::LogLineDeferred(const std::string& key, TimePoint now) {
  Actions actions;
  if (const auto at = owed_.find(key); at != owed_.end()) {
    // With its length cleared this line no longer holds LogLinePending true while the five seconds
    // run. No Kept is returned, as keeping is what just failed.
    at->second.pending.reset();
    at->second.log_due = now + std::chrono::seconds(5);
  }
  return Wake(actions);
}

base::Status AnswerOut::LoadVelmosLine(KeptFields& fields, TimePoint now, WallTime wall) {
  // "owed BY ASKER REPLY": the line of an answer whose velmo, started by a
  // build before this one, may still write it by BY.
  const auto at = fields.Utc("time owed by");
  if (!at) return at.error();
  const std::string asker(fields.RawWord());
  const auto reply = fields.Rest();
  if (asker.empty() || !reply) return base::Error("no asker and answer");
  // This kind of line names no parts, so the word owed takes the first number's place in the key
  // and the lists of parts stay empty.
  Owed owed{asker + " owed", std::nullopt, asker, std::string(*reply)};
  owed.velmos_by = *at;
  // Turns the wall time into one on now's clock: BY 40 s ahead of wall gives now + 40 s, BY 10 s
  // past gives now itself.
  owed.log_due = now + std::max(std::chrono::duration_cast<TimePoint::duration>(*at - wall), TimePoint::duration::zero());
  owed_.insert_or_assign(owed.key, std::move(owed));
  return base::Ok();
}

bool AnswerOut::LogLinePending() const {
  for (const auto& [key, owed] : owed_) {
    if (owed.pending || owed.velmos_by) return true;
  }
  return false;
}

bool AnswerOut::VelmosLineOwed() const {
  for (const auto& [key, owed] : owed_) {
    if (owed.velmos_by) return true;
  }
  return false;
}

}  // namespace velmod
