#include "velmod/questions/kept_questions.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "base/sanitized.h"
#include "base/whole_number.h"
#include "velmod/questions/question.h"
#include "velmod/questions/repeat_memory.h"

namespace velmod {
namespace {

constexpr std::string_view kFirstLine = "velmod questions 2";
constexpr std::size_t kMaxNumberLength = 5;


}  // namespace

std::string UtcText(WallTime at) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(at);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss time{seconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<WallTime> ParseUtc(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char zone = 0;
  int used = 0;
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &zone, &used) != 7 ||
      used != 20 || zone != 'Z' || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return WallTime(sys_days{date} + hours{h} + minutes{mi} + seconds{s});
}

namespace {

bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNumberLength &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}


// A "kept" line's fields after "kept ID "; an error saying which is wrong.
base::Result<KeptQuestion> ParseKept(std::istringstream& fields, const std::string& line) {
  std::string heard, via, sender, number, asked_of;
  fields >> heard >> via >> sender >> number >> asked_of;
  const auto at = ParseUtc(heard);
  if (!at) return base::Error("no time heard (YYYY-MM-DDTHH:MM:SSZ)");
  const auto link = ParseLinkText(via);
  if (!link) return base::Error("no link (radio, radio:PORT, radioN[:PORT] or APRS-IS)");
  const auto from = aprs::CallSign::Parse(sender);
  if (!from) return base::Error("no sender's call sign");
  const bool reply_ack = number.size() > 1 && number.back() == '}';
  if (reply_ack) number.pop_back();
  if (number != "-" && !IsNumber(number)) return base::Error("no message number (1 to 5 letters or digits, or -)");
  const auto of = aprs::CallSign::Parse(asked_of);
  if (!of) return base::Error("no call sign asked of");
  // The question is the rest of the line after one space, as it was heard.
  const auto rest = fields.tellg();
  if (rest < 0 || static_cast<std::size_t>(rest) + 1 >= line.size()) return base::Error("no question");
  std::string text = line.substr(static_cast<std::size_t>(rest) + 1);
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
  return std::string(kFirstLine) +
         "\n# Questions velmod acknowledged and has not answered yet, a line for each change; velmod\n"
         "# answers the kept ones when it starts again. velmod writes this file: do not edit it.\n"
         "# kept ID HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION | answering ID | waiting ID | settled ID\n";
}

std::string KeptLine(QuestionId id, const KeptQuestion& kept) {
  const TakenQuestion& q = kept.question;
  return "kept " + std::to_string(id) + " " + UtcText(q.heard_wall) + " " + LinkText(q.link) + " " + q.sender.text() +
         " " + q.number.value_or("-") + (q.number && q.reply_ack ? "}" : "") + " " + q.asked_of.text() + " " +
         base::Sanitized(q.heard) + "\n";
}

std::string ChangeLine(const char* change, QuestionId id) {
  return std::string(change) + " " + std::to_string(id) + "\n";
}

base::Result<std::vector<KeptQuestion>> ParseKeptQuestions(std::string_view text) {
  if (!text.starts_with(std::string(kFirstLine) + "\n")) {
    return base::Error("line 1 is not \"" + std::string(kFirstLine) + "\": not velmod's file of kept questions");
  }
  if (!text.ends_with("\n")) return base::Error("the last line has no line end: the file was cut short");
  std::map<QuestionId, KeptQuestion> kept;
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);
  for (int number = 2; std::getline(lines, line); ++number) {
    if (line.starts_with("#")) continue;
    const std::string where = "line " + std::to_string(number) + " \"" + base::Sanitized(line.substr(0, 60)) + "\"";
    std::istringstream fields(line);
    std::string change, id_text;
    fields >> change >> id_text;
    const auto id = base::ParseWholeNumber("ID", id_text, 1, 1LL << 62);
    if (!id) return id.error().Within(where);
    const auto known = kept.find(static_cast<QuestionId>(*id));
    if (change == "kept") {
      if (known != kept.end()) return base::Error(where + ": a question kept twice");
      auto question = ParseKept(fields, line);
      if (!question) return question.error().Within(where);
      kept.emplace(static_cast<QuestionId>(*id), std::move(*question));
    } else if (change != "answering" && change != "waiting" && change != "settled") {
      return base::Error(where + ": no change velmod makes (kept, answering, waiting or settled)");
    } else if (known == kept.end()) {
      return base::Error(where + ": no question kept under that ID");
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
