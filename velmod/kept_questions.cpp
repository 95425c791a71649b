#include "velmod/kept_questions.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "base/sanitized.h"

namespace velmod {
namespace {

constexpr std::string_view kFirstLine = "velmod questions 1";
constexpr std::string_view kFields = "# STATE HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION";
constexpr std::size_t kMaxNumberLength = 5;

const char* StateName(KeptQuestion::State state) {
  return state == KeptQuestion::State::Waiting ? "waiting" : "answering";
}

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

namespace {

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

bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNumberLength &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string Line(const KeptQuestion& q) {
  return std::string(StateName(q.state)) + " " + UtcText(q.heard) + " " + ViaName(q.via) + " " + q.sender.text() +
         " " + q.number.value_or("-") + " " + q.asked_of.text() + " " + base::Sanitized(q.text);
}

// One question's line; an error saying which field is wrong.
base::Result<KeptQuestion> ParseLine(const std::string& line) {
  std::istringstream fields(line);
  std::string state, heard, via, sender, number, asked_of;
  fields >> state >> heard >> via >> sender >> number >> asked_of;
  if (state != "waiting" && state != "answering") return base::Error("no state (waiting or answering)");
  const auto at = ParseUtc(heard);
  if (!at) return base::Error("no time heard (YYYY-MM-DDTHH:MM:SSZ)");
  if (via != ViaName(Via::Radio) && via != ViaName(Via::AprsIs)) return base::Error("no link (radio or APRS-IS)");
  const auto from = aprs::CallSign::Parse(sender);
  if (!from) return base::Error("no sender's call sign");
  if (number != "-" && !IsNumber(number)) return base::Error("no message number (1 to 5 letters or digits, or -)");
  const auto of = aprs::CallSign::Parse(asked_of);
  if (!of) return base::Error("no call sign asked of");
  // The question is the rest of the line after one space, as it was heard.
  const auto rest = fields.tellg();
  if (rest < 0 || static_cast<std::size_t>(rest) + 1 >= line.size()) return base::Error("no question");
  return KeptQuestion{state == "waiting" ? KeptQuestion::State::Waiting : KeptQuestion::State::Answering,
                      *at,
                      via == ViaName(Via::Radio) ? Via::Radio : Via::AprsIs,
                      *from,
                      number == "-" ? std::nullopt : std::optional<std::string>(number),
                      *of,
                      line.substr(static_cast<std::size_t>(rest) + 1)};
}

}  // namespace

KeptQuestion KeptOf(const TakenQuestion& taken) {
  return {KeptQuestion::State::Waiting, std::chrono::floor<std::chrono::seconds>(taken.heard_wall), taken.via,
          taken.sender, taken.number, taken.asked_of, taken.question.heard};
}

std::string FormatKeptQuestions(const std::vector<KeptQuestion>& questions) {
  std::string text = std::string(kFirstLine) + "\n" +
                     "# Questions velmod acknowledged and has not answered yet; it answers them when it starts\n"
                     "# again. velmod writes this file: do not edit it while velmod runs.\n" +
                     std::string(kFields) + "\n";
  for (const auto& q : questions) text += Line(q) + "\n";
  return text + "end " + std::to_string(questions.size()) + "\n";
}

base::Result<std::vector<KeptQuestion>> ParseKeptQuestions(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  if (!std::getline(lines, line) || line != kFirstLine) {
    return base::Error("line 1 is not \"" + std::string(kFirstLine) + "\": not velmod's file of kept questions");
  }
  std::vector<KeptQuestion> questions;
  for (int number = 2; std::getline(lines, line); ++number) {
    if (line.starts_with("#")) continue;
    const std::string where = "line " + std::to_string(number);
    if (line.starts_with("end ")) {
      if (line != "end " + std::to_string(questions.size())) {
        return base::Error(where + " counts other questions than the file holds: it is damaged");
      }
      if (std::getline(lines, line)) return base::Error("more after the end (line " + std::to_string(number + 1) + ")");
      return questions;
    }
    auto question = ParseLine(line);
    if (!question) return question.error().Within(where + " \"" + base::Sanitized(line.substr(0, 60)) + "\"");
    questions.push_back(std::move(*question));
  }
  return base::Error("the last line (\"end N\") is missing: the file was cut short");
}

bool KeptQuestions::MarkAnswering(QuestionId id, bool answering) {
  const auto kept = kept_.find(id);
  if (kept == kept_.end()) return false;
  kept->second.state = answering ? KeptQuestion::State::Answering : KeptQuestion::State::Waiting;
  return true;
}

std::string KeptQuestions::Text() const {
  std::vector<KeptQuestion> questions;
  questions.reserve(kept_.size());
  for (const auto& [id, question] : kept_) questions.push_back(question);
  return FormatKeptQuestions(questions);
}

}  // namespace velmod
