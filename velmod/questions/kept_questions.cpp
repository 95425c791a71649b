#include "velmod/questions/kept_questions.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

#include "base/sanitized.h"
#include "velmod/questions/question.h"
#include "velmod/questions/repeat_memory.h"

namespace velmod {
namespace {

constexpr std::string_view kName = "velmod questions";
constexpr int kVersion = 2;
constexpr std::size_t kMaxNumberLength = 5;

bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNumberLength &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A "kept" line's fields after "kept ID"; an error saying which is wrong.
base::Result<KeptQuestion> ParseKept(KeptFields& fields) {
  const auto at = fields.Utc("time heard");
  if (!at) return at.error();
  const auto link = fields.Link("link");
  if (!link) return link.error();
  const auto from = fields.Call("sender's call sign");
  if (!from) return from.error();
  std::string number(fields.RawWord());
  const bool reply_ack = number.size() > 1 && number.back() == '}';
  if (reply_ack) number.pop_back();
  if (number != "-" && !IsNumber(number)) return base::Error("no message number (1 to 5 letters or digits, or -)");
  const auto of = fields.Call("call sign asked of");
  if (!of) return of.error();
  // The question is the rest of the line, as it was heard.
  const auto rest = fields.Rest();
  if (!rest) return base::Error("no question");
  std::string text(*rest);
  const Question asked = ParseQuestion(text);
  TakenQuestion question{0, *from, std::move(text), base::Sanitized(asked.key), asked.form, *of, *link, *at};
  if (number != "-") question.number = number;
  question.reply_ack = reply_ack;
  return KeptQuestion{KeptQuestion::State::Waiting, std::move(question)};
}

}  // namespace

KeptQuestion KeptOf(const TakenQuestion& taken) {
  // What the file keeps of it: its id, runs and steady times are this
  // velmod's own.
  TakenQuestion question = taken;
  question.id = 0;
  question.attempts = 0;
  question.taken_at = question.not_before = {};
  question.heard_wall = std::chrono::floor<std::chrono::seconds>(taken.heard_wall);
  return {KeptQuestion::State::Waiting, std::move(question)};
}

std::string KeptFileHead() {
  return KeptHeader(kName, kVersion) +
         "# Questions velmod acknowledged and has not answered yet, a line for each change; velmod\n"
         "# answers the kept ones when it starts again. velmod writes this file: do not edit it.\n"
         "# kept ID HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION | answering ID | waiting ID | settled ID\n";
}

std::string KeptLine(QuestionId id, const KeptQuestion& kept) {
  const TakenQuestion& q = kept.question;
  std::string line;
  KeptRecord(line, "kept")
      .Number(static_cast<long long>(id))
      .Utc(q.heard_wall)
      .Link(q.link)
      .Call(q.sender)
      .Word(q.number.value_or("-") + (q.number && q.reply_ack ? "}" : ""))
      .Call(q.asked_of)
      .Rest(base::Sanitized(q.heard));
  return line;
}

std::string ChangeLine(const char* change, QuestionId id) {
  std::string line;
  KeptRecord(line, change).Number(static_cast<long long>(id));
  return line;
}

base::Result<std::vector<KeptQuestion>> ParseKeptQuestions(std::string_view text) {
  KeptLines lines(text);
  const auto first = lines.Next();
  const auto version = first && lines.number() == 1 ? KeptVersion(*first, kName) : base::Error("");
  if (!version || *version != kVersion) {
    return base::Error("line 1 is not \"" + std::string(kName) + " " + std::to_string(kVersion) +
                       "\": not velmod's file of kept questions");
  }
  if (const auto cut = lines.CutLine()) return base::Error(*cut);
  std::map<QuestionId, KeptQuestion> kept;
  while (const auto line = lines.Next()) {
    KeptFields fields(*line);
    const std::string change(fields.RawWord());
    const auto id = fields.Number("ID", 1, 1LL << 62);
    if (!id) return base::Error(lines.Damaged(id.error().message()));
    const auto known = kept.find(static_cast<QuestionId>(*id));
    if (change == "kept") {
      if (known != kept.end()) return base::Error(lines.Damaged("a question kept twice"));
      auto question = ParseKept(fields);
      if (!question) return base::Error(lines.Damaged(question.error().message()));
      kept.emplace(static_cast<QuestionId>(*id), std::move(*question));
    } else if (change != "answering" && change != "waiting" && change != "settled") {
      return base::Error(lines.Damaged("no change velmod makes (kept, answering, waiting or settled)"));
    } else if (known == kept.end()) {
      return base::Error(lines.Damaged("no question kept under that ID"));
    } else if (change == "settled") {
      known->second.state = KeptQuestion::State::Settled;
    } else {
      known->second.state = change == "answering" ? KeptQuestion::State::Answering : KeptQuestion::State::Waiting;
    }
  }
  std::vector<KeptQuestion> questions;
  for (auto& [id, question] : kept) questions.push_back(std::move(question));
  return questions;
}

bool KeptQuestions::MarkAnswering(QuestionId id, bool answering) {
  const auto kept = kept_.find(id);
  if (kept == kept_.end()) return false;
  kept->second.state = answering ? KeptQuestion::State::Answering : KeptQuestion::State::Waiting;
  return true;
}

bool KeptQuestions::Settle(QuestionId id) {
  const auto kept = kept_.find(id);
  if (kept == kept_.end() || kept->second.state == KeptQuestion::State::Settled) return false;
  kept->second.state = KeptQuestion::State::Settled;
  return true;
}

void KeptQuestions::Prune(WallTime now) {
  std::erase_if(kept_, [now](const auto& entry) {
    return entry.second.state == KeptQuestion::State::Settled && now - entry.second.question.heard_wall >= RepeatWindowTime;
  });
}

std::string KeptQuestions::Text() const {
  std::string text = KeptFileHead();
  for (const auto& [id, question] : kept_) {
    text += KeptLine(id, question);
    if (question.state == KeptQuestion::State::Answering) text += ChangeLine("answering", id);
    if (question.state == KeptQuestion::State::Settled) text += ChangeLine("settled", id);
  }
  return text;
}

}  // namespace velmod
