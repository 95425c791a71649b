#include "velmod/page/status_history_text.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/whole_number.h"

namespace velmod {
namespace {

using Counter = std::uint64_t StatusSnapshot::*;
struct CounterKey {
  const char* key;
  Counter counter;
};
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

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string TotalsLine(const StatusSnapshot& s) {
  std::string line = "totals";
  for (const auto& [key, counter] : kCounters) line += std::string(" ") + key + "=" + std::to_string(s.*counter);
  for (int r = 1; r < NotTakenReasons; ++r) {
    line += std::string(" not_taken.") + NotTakenReasonName(static_cast<NotTakenReason>(r)) + "=" +
            std::to_string(s.not_taken_by[r]);
  }
  return line + "\n";
}

std::string LoadTotals(std::string_view rest, StatusSnapshot& s) {
  for (const auto word : Split(rest, ' ')) {
    if (word.empty()) continue;
    const auto equals = word.find('=');
    const auto key = NotTakenReasonAsNamedNow(word.substr(0, equals));
    const auto count = equals == std::string_view::npos ? base::Result<long long>(base::Error("no count"))
                                                        : base::ParseWholeNumber(key, word.substr(equals + 1), 0,
                                                                                 999999999999999999LL);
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

std::string EventLine(const StatusEvent& e) {
  const char* kind = "";
  for (const auto& [k, word] : kKinds) {
    if (k == e.kind) kind = word;
  }
  return "event " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(e.at.time_since_epoch()).count()) +
         " " + kind + " " + NotTakenReasonName(e.reason) + " " + LinkText(e.link) + "\t" + Escaped(e.sender) + "\t" +
         Escaped(e.heard) + "\t" + Escaped(e.detail) + (e.air.empty() ? "" : "\t" + Escaped(e.air)) + "\n";
}

std::string LoadEvent(std::string_view rest, StatusEvent& e) {
  const auto fields = Split(rest, '\t');
  const auto words = fields.empty() ? std::vector<std::string_view>{} : Split(fields[0], ' ');
  // The answer's form on the air, the fourth text, only where it has one.
  if ((fields.size() != 4 && fields.size() != 5) || words.size() != 4) {
    return "not a time, a kind, a reason and a link, then three or four texts";
  }
  const auto time = base::ParseWholeNumber("time", words[0], 0, 999999999999LL);
  if (!time) return time.error().message();
  // An answer stopped by its time limit (an earlier velmod's) failed.
  const std::string_view kind_word = words[1] == "stopped" ? std::string_view("failed") : words[1];
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind_word == k.second; });
  if (kind == std::end(kKinds)) return "\"" + std::string(words[1]) + "\" is no kind of event";
  int reason = 0;
  const std::string reason_word = NotTakenReasonAsNamedNow(words[2]);
  while (reason < NotTakenReasons && reason_word != NotTakenReasonName(static_cast<NotTakenReason>(reason))) ++reason;
  const auto link = ParseLinkText(words[3]);
  if (reason == NotTakenReasons || (!link && words[3] != "none")) return "no reason or link";
  e = {WallTime(std::chrono::seconds(*time)), kind->first, Unescaped(fields[1]), Unescaped(fields[2]),
       Unescaped(fields[3]), link.value_or(LinkId{}), static_cast<NotTakenReason>(reason),
       fields.size() == 5 ? Unescaped(fields[4]) : std::string()};
  return "";
}

std::string NearCallLine(const StatusSnapshot::NearCallView& near) {
  return "near " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(near.last.time_since_epoch()).count()) +
         " " + std::to_string(near.messages) + " " + Escaped(near.call) + "\t" + Escaped(near.last_sender) + "\n";
}

std::string LoadNearCall(std::string_view rest, StatusSnapshot::NearCallView& near) {
  const auto fields = Split(rest, '\t');
  const auto words = Split(fields[0], ' ');
  if (fields.size() != 2 || words.size() != 3 || words[2].empty()) return "not a time, a count and a call, then a sender";
  const auto time = base::ParseWholeNumber("time", words[0], 0, 999999999999LL);
  if (!time) return time.error().message();
  const auto messages = base::ParseWholeNumber("count", words[1], 1, 999999999999LL);
  if (!messages) return messages.error().message();
  near = {Unescaped(words[2]), Unescaped(fields[1]), static_cast<std::uint64_t>(*messages),
          WallTime(std::chrono::seconds(*time))};
  return "";
}

}  // namespace velmod
