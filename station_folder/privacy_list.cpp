#include "station_folder/privacy_list.h"

#include <algorithm>
#include <cctype>

#include "base/edit_distance.h"
#include "station_folder/text_file.h"

namespace station_folder {
namespace {

constexpr std::string_view kHide = "hide", kTown = "town";

bool IsCallCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

std::string Lower(std::string_view s) {
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::optional<PrivacyChoice> ChoiceOf(std::string_view word) {
  const std::string lower = Lower(word);
  if (lower == kHide) return PrivacyChoice::Hide;
  if (lower == kTown) return PrivacyChoice::Town;
  return std::nullopt;
}

// A word that can be a call sign: letters, digits and "-", at most nine,
// and not one of the list's words.
bool CanBeCall(std::string_view word) {
  return !word.empty() && word.size() <= 9 && std::all_of(word.begin(), word.end(), IsCallCharacter) &&
         !ChoiceOf(word);
}

// In a line that is no entry, the word that names a call: one that can be
// a call and holds a digit, as every call sign does ("not a call" names none).
bool NamesCall(std::string_view word) {
  return CanBeCall(word) && std::any_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const auto end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return words;
}

// What is wrong with a line that names `call` among `words` but is no
// entry: the word that is no word of the list, with the one meant.
std::string WhatIsWrong(const std::vector<std::string_view>& words, std::string_view call) {
  std::vector<std::string_view> rest;
  for (const auto word : words) {
    if (word != call) rest.push_back(word);
  }
  if (rest.empty()) return "no word after the call (hide or town)";
  for (const auto word : rest) {
    if (!ChoiceOf(word)) {
      return "\"" + std::string(word) + "\" is neither hide nor town (did you mean " +
             std::string(base::NearestWord(Lower(word), {kHide, kTown})) + "?)";
    }
  }
  if (words.front() != call) return "the call comes first (\"CALL hide\")";
  return "more than a call and one word";
}

}  // namespace

std::string PrivacyList::BaseCall(std::string_view call) {
  const auto dash = call.find('-');
  std::string base(call.substr(0, dash == 0 ? call.size() : dash));
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return base;
}

std::string PrivacyList::Line(std::string_view base_call, PrivacyChoice choice) {
  return BaseCall(base_call) + " " + std::string(choice == PrivacyChoice::Hide ? kHide : kTown) + "\n";
}

void PrivacyList::Add(std::string_view call, PrivacyChoice choice) {
  auto [at, added] = choices_.try_emplace(BaseCall(call), choice);
  if (!added && choice == PrivacyChoice::Hide) at->second = choice;  // the stricter holds
}

PrivacyList PrivacyList::Parse(std::string_view text, std::vector<ListProblem>* problems) {
  PrivacyList list;
  for (const auto& [number, line] : ListLines(text)) {
    const auto words = Words(line);
    if (words.size() == 2 && CanBeCall(words[0])) {
      if (const auto choice = ChoiceOf(words[1])) {
        list.Add(words[0], *choice);
        continue;
      }
    }
    // No entry. A call it names is hidden: a typo must not put a name and
    // an address on the air that the operator meant to keep off it.
    const auto call = std::find_if(words.begin(), words.end(), NamesCall);
    std::string message = "\"" + std::string(line) + "\": ";
    if (call == words.end()) {
      message += "no call sign in it (\"CALL hide\" or \"CALL town\"): nothing is hidden by it";
    } else {
      list.Add(*call, PrivacyChoice::Hide);
      message += WhatIsWrong(words, *call) + "; " + BaseCall(*call) + " is not answered at all until the line is mended";
    }
    if (problems) problems->push_back({number, std::move(message)});
  }
  return list;
}

base::Result<PrivacyList> PrivacyList::Read(const std::string& path) {
  // A missing file is an empty list: nobody has asked for privacy yet.
  auto text = ReadSmallFile(path, MaxBytes + 1);
  if (!text) return text.error();
  if (text->size() > MaxBytes) return base::Error(path + ": larger than 4 MiB: no privacy list is that long");
  return Parse(*text);
}

std::optional<PrivacyChoice> PrivacyList::For(std::string_view call) const {
  const auto found = choices_.find(BaseCall(call));
  if (found == choices_.end()) return std::nullopt;
  return found->second;
}

}  // namespace station_folder
