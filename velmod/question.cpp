/*
 * Takes a message apart at its spaces. ParseQuestion finds the first two words; PrivacyRequestOf
 * builds on it for a message that opens with "privacy", and AsksHowToAsk compares the whole
 * trimmed text, the latter two ignoring case.
 */
#include "velmod/question.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmod {

Question ParseQuestion(std::string_view text) {
  Question question;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return question;
  // For a last word find gives npos, which min brings back to the text's length.
  std::size_t end = std::min(text.find(' ', pos), text.size());
  question.key = std::string(text.substr(pos, end - pos));
  pos = text.find_first_not_of(' ', end);
  if (pos != std::string_view::npos) {
    end = std::min(text.find(' ', pos), text.size());
    const std::string_view flag = text.substr(pos, end - pos);
    question.long_form = flag == "u" || flag == "U";
  }
  return question;
}

std::optional<std::string> PrivacyRequestOf(std::string_view text) {
  const Question question = ParseQuestion(text);
  std::string word = question.key;
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (word != "privacy") return std::nullopt;
  // "Privacy off " gives "off"; "privacy" alone gives an empty string, which is not the same as
  // nullopt.
  const auto rest = text.find_first_not_of(' ', text.find_first_not_of(' ') + question.key.size());
  if (rest == std::string_view::npos) return std::string();
  return std::string(text.substr(rest, text.find_last_not_of(' ') + 1 - rest));
}

bool AsksHowToAsk(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  // Inner spaces stay, so "help me" does not match.
  std::string word(text.substr(start, text.find_last_not_of(' ') + 1 - start));
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word == "?" || word == "help";
}

}  // namespace velmod
