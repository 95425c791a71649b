#include "station_folder/privacy_list.h"

#include <algorithm>
#include <cctype>

#include "station_folder/text_file.h"

namespace station_folder {
namespace {

std::string_view Blankless(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool IsCallCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

std::string Lower(std::string_view s) {
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::string PrivacyList::BaseCall(std::string_view call) {
  const auto dash = call.find('-');
  std::string base(call.substr(0, dash == 0 ? call.size() : dash));
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return base;
}

std::string PrivacyList::Line(std::string_view base_call, PrivacyChoice choice) {
  return BaseCall(base_call) + (choice == PrivacyChoice::Hide ? " hide" : " town") + "\n";
}

PrivacyList PrivacyList::Parse(std::string_view text, std::vector<std::string>* skipped) {
  PrivacyList list;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Blankless(line);
    if (line.empty()) continue;
    const auto space = line.find_first_of(" \t");
    const std::string_view call = line.substr(0, space);
    const std::string word = Lower(space == std::string_view::npos ? "" : Blankless(line.substr(space)));
    const bool is_call = !call.empty() && call.size() <= 9 && std::all_of(call.begin(), call.end(), IsCallCharacter);
    if (!is_call || (word != "hide" && word != "town")) {
      if (skipped) skipped->emplace_back(line);
      continue;
    }
    const auto choice = word == "hide" ? PrivacyChoice::Hide : PrivacyChoice::Town;
    auto [at, added] = list.choices_.try_emplace(BaseCall(call), choice);
    if (!added && choice == PrivacyChoice::Hide) at->second = choice;  // the stricter holds
  }
  return list;
}

base::Result<PrivacyList> PrivacyList::Read(const std::string& path) {
  // A missing file is an empty list: nobody has asked for privacy yet. One
  // cut short would drop entries: larger than any list is refused.
  constexpr std::size_t kMost = 4 * 1024 * 1024;
  auto text = ReadSmallFile(path, kMost + 1);
  if (!text) return text.error();
  if (text->size() > kMost) return base::Error(path + ": larger than 4 MiB: no privacy list is that long");
  return Parse(*text);
}

std::optional<PrivacyChoice> PrivacyList::For(std::string_view call) const {
  const auto found = choices_.find(BaseCall(call));
  if (found == choices_.end()) return std::nullopt;
  return found->second;
}

}  // namespace station_folder
