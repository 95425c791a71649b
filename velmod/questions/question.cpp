/*
 * Sorts a message's text by its words: a lookup key with an optional one-letter form, a privacy
 * request, a call for instructions, or something that cannot be a question. The functions keep no
 * state and can be called in any order; PrivacyRequestOf and CanBeQuestion build on the key
 * ParseQuestion finds. Only the space character parts words, and keywords match in either case.
 */
#include "velmod/questions/question.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/cp1252.h"

namespace velmod {

// "  N0CALL u x" has its key at 2 to 8, then the flag "u" for Long; the third word is ignored.
// Blank text gives an empty key, and an unknown second word leaves the form as it was.
Question ParseQuestion(std::string_view text) {
  Question question;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return question;
  std::size_t end = std::min(text.find(' ', pos), text.size());
  question.key = std::string(text.substr(pos, end - pos));
  pos = text.find_first_not_of(' ', end);
  if (pos != std::string_view::npos) {
    end = std::min(text.find(' ', pos), text.size());
    const std::string_view flag = text.substr(pos, end - pos);
    if (flag == "u" || flag == "U") question.form = station_folder::AnswerForm::Long;
    if (flag == "p" || flag == "P") question.form = station_folder::AnswerForm::Position;
  }
  return question;
}

std::optional<std::string> PrivacyRequestOf(std::string_view text) {
  const Question question = ParseQuestion(text);
  const std::string word = base::LowerCp1252(question.key);
  if (word != "privacy") return std::nullopt;
  // The key is not empty here, so the inner search finds it. "privacy  ab1 c " gives rest 9 and
  // returns "ab1 c": inner spaces stay, outer ones go. An empty string means no call was named,
  // unlike nullopt.
  const auto rest = text.find_first_not_of(' ', text.find_first_not_of(' ') + question.key.size());
  if (rest == std::string_view::npos) return std::string();
  return std::string(text.substr(rest, text.find_last_not_of(' ') + 1 - rest));
}

bool AsksHowToAsk(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  // The whole trimmed text must match, so "help me" does not.
  const std::string word = base::LowerCp1252(text.substr(start, text.find_last_not_of(' ') + 1 - start));
  return word == "?" || word == "help";
}

}  // namespace velmod

namespace velmod {
namespace {

// A letter of windows-1252, where a callbook's calls may have national
// letters ("OZ1ÆØ").
bool IsLetter(unsigned char c) {
  if (c < 0x80) return std::isalpha(c) != 0;
  // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the letters.
  return (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C ||
         c == 0x9E || c == 0x9F;
}

bool IsCallSignWord(std::string_view word) {
  const auto dash = word.find('-');
  const std::string_view base = word.substr(0, dash);
  // Counted in bytes, one for each windows-1252 letter.
  if (base.size() < 3 || base.size() > 7) return false;
  bool digit = false, letter = false;
  for (const unsigned char c : base) {
    if (std::isdigit(c)) digit = true;
    else if (IsLetter(c)) letter = true;
    else return false;
  }
  if (!digit || !letter) return false;
  if (dash == std::string_view::npos) return true;
  const std::string_view ssid = word.substr(dash + 1);
  // "N0CALL-12" passes; "N0CALL-" and "N0CALL-123" do not, nor does a second dash.
  return !ssid.empty() && ssid.size() <= 2 &&
         std::all_of(ssid.begin(), ssid.end(), [](unsigned char c) { return std::isalnum(c) && c < 0x80; });
}

}  // namespace

bool CanBeQuestion(std::string_view text) {
  const Question question = ParseQuestion(text);
  const std::string word = base::LowerCp1252(question.key);
  // "antal" has no digit and would fail as a call sign, so it is let through by name. Words after
  // the key are not judged.
  return word == "antal" || IsCallSignWord(question.key);
}

}  // namespace velmod
