// The answer half's kept text and its request log lines: what a restart
// reads back (the parts awaited, and the lines owed: "log ASKER NUMBERS
// LENGTH REPLY", LENGTH "-" until the line is being written, then the
// log's length before it), and the line's note before and after it is
// appended.
#include <sstream>

#include "velmod/answers/answer_out.h"
#include "velmod/questions/kept_questions.h"

namespace velmod {
namespace {

std::string Parts(std::size_t count) { return std::to_string(count) + " answer part" + (count == 1 ? "" : "s"); }

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> pieces;
  std::istringstream in(text);
  for (std::string piece; std::getline(in, piece, at);) pieces.push_back(piece);
  return pieces;
}

}  // namespace

std::string AnswerOut::KeptText() const {
  std::string text = delivery_.Text();
  for (const auto& [key, owed] : owed_) {
    if (owed.reply.find_first_of("\r\n") != std::string::npos) continue;
    if (owed.velmos_by) {
      text += "owed " + UtcText(*owed.velmos_by) + " " + owed.asker + " " + owed.reply + "\n";
      continue;
    }
    std::string numbers;
    for (const auto& number : owed.numbers) numbers += (numbers.empty() ? "" : ",") + number;
    text += "log " + owed.asker + " " + numbers + " " + (owed.pending ? std::to_string(*owed.pending) : "-") + " " +
            owed.reply + "\n";
  }
  return text;
}

KeepAnswers AnswerOut::Kept() {
  unkept_ = false;
  return {KeptText()};
}

Actions AnswerOut::Load(const std::string& text, TimePoint now, WallTime wall) {
  Actions actions;
  const auto stale = delivery_.Load(text, now, wall);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word, asker, numbers, length;
    if (LoadVelmosLine(line, now, wall)) continue;
    if (!(fields >> word >> asker >> numbers >> length) || word != "log") continue;
    const auto rest = fields.tellg();
    Owed owed{asker + " ", std::nullopt, asker, rest < 0 ? "" : line.substr(static_cast<std::size_t>(rest) + 1), {}, {},
              {}};
    owed.numbers = Split(numbers, ',');
    if (owed.numbers.empty() || rest < 0) continue;
    owed.key += owed.numbers.front();
    if (length != "-") {
      try {
        owed.pending = std::stoull(length);
      } catch (const std::exception&) {
        continue;  // not velmod's line
      }
    }
    // A part that is no longer awaited, or was sent, went out; one kept
    // unsent goes, and the line with it.
    for (const auto& number : owed.numbers) owed.out.push_back(!delivery_.Unsent(asker, number));
    owed.handed.assign(owed.numbers.size(), true);
    owed_.insert_or_assign(owed.key, std::move(owed));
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
    actions.push_back(Kept());
  }
  if (const auto awaited = delivery_.awaited()) {
    actions.push_back(Note(Parts(awaited) + " from before the restart awaited until acknowledged"));
  }
  return Wake(actions);
}

KeepAnswers AnswerOut::LogLineBegins(const std::string& key, std::uint64_t size) {
  if (const auto at = owed_.find(key); at != owed_.end()) at->second.pending = size;
  return Kept();
}

Actions AnswerOut::LogLineEnded(const std::string& key, Logged logged, const std::string& why) {
  const auto at = owed_.find(key);
  if (at == owed_.end()) return {};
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
    at->second.pending.reset();
    at->second.log_due = now + std::chrono::seconds(5);
  }
  return Wake(actions);
}

bool AnswerOut::LoadVelmosLine(const std::string& line, TimePoint now, WallTime wall) {
  // "owed BY ASKER REPLY": the line of an answer whose velmo, started by a
  // build before this one, may still write it by BY.
  std::istringstream fields(line);
  std::string word, by, asker;
  if (!(fields >> word >> by >> asker) || word != "owed") return false;
  const auto at = ParseUtc(by);
  const auto rest = fields.tellg();
  if (!at || rest < 0) return true;
  Owed owed{asker + " owed", std::nullopt, asker, line.substr(std::min(line.size(), static_cast<std::size_t>(rest) + 1))};
  owed.velmos_by = *at;
  owed.log_due = now + std::max(std::chrono::duration_cast<TimePoint::duration>(*at - wall), TimePoint::duration::zero());
  owed_.insert_or_assign(owed.key, std::move(owed));
  return true;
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
