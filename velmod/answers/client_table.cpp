/*
 * Reads the client table's text into a list of families and two lists of patterns that point into
 * it by index, then answers which family sent a packet. A wrong line becomes a note with its
 * number and reading goes on; a refused bracket line takes the settings under it along. Parse ends
 * by sorting both pattern lists, and the lookups depend on that, since they return the first match
 * they meet. The families themselves stay in the file's order, so the indices stored while reading
 * remain right.
 */
#include "velmod/answers/client_table.h"

#include <algorithm>

#include "base/trim.h"
#include "base/whole_number.h"

namespace velmod {
namespace {

std::string_view Blankless(std::string_view text) { return base::Trim(text, " \t"); }

// Capitals are refused here, so each stored id is lower case and Find need only lower the name it
// is asked for.
bool IsIdCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Changes only A to Z, whatever the process's locale; other bytes, those of UTF-8 text included,
// pass unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The double-quoted strings of text ("\"" and "\\" inside one); nullopt when
// text is anything else.
std::optional<std::vector<std::string>> QuotedStrings(std::string_view text) {
  std::vector<std::string> strings;
  while (!(text = Blankless(text)).empty()) {
    if (text.front() != '"') return std::nullopt;
    std::string value;
    std::size_t at = 1;
    for (; at < text.size() && text[at] != '"'; ++at) {
      // The backslash is dropped and the character after it taken as it stands, so an escaped
      // quote does not end the string. A backslash that is the text's last character has nothing
      // to escape; the string then counts as unclosed.
      if (text[at] == '\\' && at + 1 < text.size()) ++at;
      value += text[at];
    }
    if (at >= text.size()) return std::nullopt;
    strings.push_back(std::move(value));
    text.remove_prefix(at + 1);
  }
  return strings;
}

bool TocallMatches(std::string_view pattern, std::string_view call) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= call.size() || (pattern[i] != '?' && pattern[i] != call[i])) return false;
  }
  return pattern.size() == call.size();
}

}  // namespace

ClientTable ClientTable::Parse(std::string_view text, std::vector<std::string>* notes) {
  ClientTable table;
  enum class Place { BeforeAny, InFamily, InRefused } place = Place::BeforeAny;
  std::size_t number = 0;
  const auto note = [&](const std::string& what) {
    if (notes) notes->push_back("line " + std::to_string(number) + ": " + what);
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    line = Blankless(line);
    // A file with CR LF line ends leaves the CR here; blanks that stood before it are trimmed in a
    // second pass.
    if (!line.empty() && line.back() == '\r') line = Blankless(line.substr(0, line.size() - 1));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::string id(line.substr(1, line.size() - 2));
      // Set before the checks, so that each refusal below leaves it standing and the settings that
      // follow cannot land in the family before.
      place = Place::InRefused;
      if (line.back() != ']' || id.empty() || !std::all_of(id.begin(), id.end(), IsIdCharacter)) {
        note("\"" + std::string(line) + "\" is no family's name in brackets (lower-case letters, digits and \"-\")");
      } else if (table.Find(id)) {
        note("the family " + id + " stands twice: its second part is left out");
      } else {
        // The id serves as the name until a "name" line replaces it.
        table.families_.push_back({id, id, std::nullopt, std::nullopt});
        place = Place::InFamily;
      }
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      note("\"" + std::string(line) + "\" is neither \"[family]\" nor \"key = value\"");
      continue;
    }
    if (place == Place::BeforeAny) note("\"" + std::string(line) + "\" stands before any \"[family]\"");
    if (place != Place::InFamily) continue;  // a refused family's lines: said where it was
    const std::size_t family = table.families_.size() - 1;
    ClientFamily& f = table.families_.back();
    const std::string key = Lower(Blankless(line.substr(0, equals)));
    const std::string_view value = Blankless(line.substr(equals + 1));
    if (key == "name") {
      f.name = std::string(value);
    } else if (key == "source") {
      // Where the row's facts come from: for people, not for velmod.
    } else if (key == "text") {
      if (Lower(value) == "station") continue;
      f.text = aprs::AirTextNamed(value);
      if (!f.text) note("text \"" + std::string(value) + "\" is none of utf-8, windows-1252, iso-8859-1, ascii, station");
    } else if (key == "chars") {
      if (Lower(value) == "station") continue;
      const auto chars = base::ParseWholeNumber("chars", value, aprs::MinMessageTextChars, aprs::MaxMessageTextChars, "");
      if (chars) f.chars = static_cast<std::size_t>(*chars);
      if (!chars) note(chars.error().message());
    } else if (key == "tocall") {
      const std::string pattern(value);
      const bool star_last = pattern.find('*') == std::string::npos || pattern.find('*') == pattern.size() - 1;
      if (pattern.size() < 2 || pattern.size() > 6 || !star_last ||
          !std::all_of(pattern.begin(), pattern.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '?' || c == '*';
          })) {
        note("tocall \"" + pattern + "\" is no destination (2 to 6 capitals or digits, \"?\", a last \"*\")");
        continue;
      }
      const auto fixed = static_cast<std::size_t>(
          std::count_if(pattern.begin(), pattern.end(), [](char c) { return c != '?' && c != '*'; }));
      table.tocalls_.push_back({pattern, family, fixed});
    } else if (key == "mic-e") {
      const std::string_view kind = value.substr(0, value.find(' '));
      const auto strings = QuotedStrings(value.substr(kind.size()));
      if (kind == "legacy" && strings && (strings->size() == 1 || strings->size() == 2) &&
          (*strings)[0].size() == 1 && (strings->size() == 1 || (*strings)[1].size() == 1)) {
        table.mic_e_.push_back({true, (*strings)[0], strings->size() == 2 ? (*strings)[1] : "", family});
      } else if (kind == "suffix" && strings && strings->size() == 1 && (*strings)[0].size() == 2) {
        table.mic_e_.push_back({false, "", (*strings)[0], family});
      } else {
        note("mic-e \"" + std::string(value) + "\" is neither legacy \"P\" [\"S\"] nor suffix \"XY\"");
      }
    } else {
      note("\"" + key + "\" is none of name, tocall, mic-e, text, chars, source");
    }
  }
  // Stable, so patterns with equally many fixed characters keep the file's order and the earlier
  // line wins.
  std::stable_sort(table.tocalls_.begin(), table.tocalls_.end(),
                   [](const Tocall& a, const Tocall& b) { return a.fixed > b.fixed; });
  // Longer suffixes come first because a legacy code without one matches on its first character
  // alone. With ">" and ">" "=" both in the table, the comment ">hi=" fits both, and only this
  // order lets the second win.
  std::stable_sort(table.mic_e_.begin(), table.mic_e_.end(),
                   [](const MicE& a, const MicE& b) { return a.suffix.size() > b.suffix.size(); });
  return table;
}

std::optional<std::size_t> ClientTable::Find(std::string_view id) const {
  const std::string lower = Lower(id);
  for (std::size_t i = 0; i < families_.size(); ++i) {
    if (families_[i].id == lower) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> ClientTable::IdentifyMicE(std::string_view comment) const {
  while (!comment.empty() && (comment.back() == '\r' || comment.back() == '\n')) comment.remove_suffix(1);
  if (comment.empty()) return std::nullopt;
  for (const auto& code : mic_e_) {
    // Keeps one character from serving as both ends: a legacy prefix and suffix need 2 characters,
    // and the other form needs 3, its opening mark and the two of the suffix.
    if (comment.size() < code.prefix.size() + code.suffix.size() + (code.legacy ? 0 : 1)) continue;
    const bool starts = code.legacy ? comment.front() == code.prefix.front()
                                    : comment.front() == '`' || comment.front() == '\'';
    if (starts && comment.ends_with(code.suffix)) return code.family;
  }
  return std::nullopt;
}

std::optional<std::size_t> ClientTable::Identify(std::string_view destination, std::string_view info) const {
  // A Mic-E position: its destination is its latitude; the device code
  // ends its comment, after the 8 bytes of longitude, speed and symbol.
  if (!info.empty() && (info.front() == '`' || info.front() == '\'')) {
    // An unknown device code ends the search. The destination is not tried, since latitude digits
    // could look like a tocall.
    return info.size() > 9 ? IdentifyMicE(info.substr(9)) : std::nullopt;
  }
  const std::string_view call = destination.substr(0, destination.find('-'));
  if (!call.starts_with("AP")) return std::nullopt;  // every registered tocall does
  for (const auto& tocall : tocalls_) {
    if (TocallMatches(tocall.pattern, call)) return tocall.family;
  }
  return std::nullopt;
}

}  // namespace velmod
