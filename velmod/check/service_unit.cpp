/*
 * Reads the text of a systemd unit or drop-in into a ServiceUnit. UnitLines joins continued lines,
 * ApplyUnitText picks the [Service] settings out of them, and UnitWords splits the list values
 * into words, with Unescape decoding the escapes. ApplyUnitText is meant to be called once per
 * file on the same ServiceUnit, the unit first: a later file replaces single values and adds to
 * the lists, unless an empty assignment clears them.
 */
#include "velmod/check/service_unit.h"

#include "base/trim.h"
#include "velmod/check/environment_file.h"

namespace velmod_runtime {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The C escape at value[i] (after its backslash) added to word; i moves past it.
void Unescape(std::string_view value, std::size_t& i, std::string& word) {
  // The caller must have checked that i is inside value; UnitWords does so before each call.
  const char c = value[i++];
  switch (c) {
    case 'a': word += '\a'; return;
    case 'b': word += '\b'; return;
    case 'f': word += '\f'; return;
    case 'n': word += '\n'; return;
    case 'r': word += '\r'; return;
    case 't': word += '\t'; return;
    case 'v': word += '\v'; return;
    case 's': word += ' '; return;
    case 'x':
      // Both digits must be there and valid: \x41 gives 4 * 16 + 1 = 65, "A". Otherwise only the
      // backslash is lost, so \xZZ becomes xZZ.
      if (i + 2 <= value.size() && HexValue(value[i]) >= 0 && HexValue(value[i + 1]) >= 0) {
        word += static_cast<char>(HexValue(value[i]) * 16 + HexValue(value[i + 1]));
        i += 2;
        return;
      }
      break;
    default:
      if (c >= '0' && c <= '7' && i + 2 <= value.size() && value[i] >= '0' && value[i] <= '7' && value[i + 1] >= '0' &&
          value[i + 1] <= '7') {
        // c is the first octal digit and i already stands on the second: \101 gives 1 * 64 + 0 * 8
        // + 1 = 65, "A".
        word += static_cast<char>((c - '0') * 64 + (value[i] - '0') * 8 + (value[i + 1] - '0'));
        i += 2;
        return;
      }
      break;
  }
  word += c;  // \\, \", \' and what is no escape: the character itself
}

// The unit's lines, each continued one joined (the backslash a blank) and
// numbered by its first line.
struct UnitLine {
  std::size_t number;
  std::string text;
};
std::vector<UnitLine> UnitLines(std::string_view text) {
  std::vector<UnitLine> lines;
  std::string joined;
  std::size_t first = 0, number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string_view stripped = base::Trim(line, " \t\r");
    // A comment between the parts of a continued line is skipped without ending it. Outside one,
    // comments are passed on and ApplyUnitText drops them.
    if (!joined.empty() && (stripped.starts_with('#') || stripped.starts_with(';'))) continue;
    if (joined.empty()) first = number;
    if (stripped.ends_with('\\')) {
      joined += std::string(stripped.substr(0, stripped.size() - 1)) + " ";
      continue;
    }
    joined += stripped;
    lines.push_back({first, std::move(joined)});
    joined.clear();
  }
  // The text ended on a backslash: what was joined so far still counts as a line.
  if (!joined.empty()) lines.push_back({first, std::move(joined)});
  return lines;
}

// "%%" is "%"; the unit's other specifiers (%h, %n ...) velmod's unit uses
// none of, and they are left as they stand.
std::string Specified(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    out += value[i];
    // Steps over the second "%" of a pair, so that it cannot begin another: "%%h" becomes "%h".
    if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> UnitWords(std::string_view value) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && IsBlank(value[i])) ++i;
    if (i >= value.size()) break;
    std::string word;
    char quote = 0;
    // A quote counts only as the first character of a word; later ones are kept as text. "A=x y"
    // in quotes followed by B=2 gives two words, A=x y and B=2, and an empty pair of quotes gives
    // an empty word.
    if (value[i] == '"' || value[i] == '\'') quote = value[i++];
    while (i < value.size()) {
      const char c = value[i];
      if (quote ? c == quote : IsBlank(c)) {
        if (quote) ++i;
        break;
      }
      ++i;
      // Escapes are decoded inside quotes too, so \" does not close the word. A backslash at the
      // very end of the value is kept as itself.
      if (c == '\\' && i < value.size()) {
        Unescape(value, i, word);
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

void ApplyUnitText(ServiceUnit& unit, std::string_view text, const std::string& name,
                   std::vector<std::string>& problems) {
  // Starts empty for each text, so a drop-in must have its own [Service] heading before its
  // settings count.
  std::string section;
  for (const auto& [number, line] : UnitLines(text)) {
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      section = line;
      continue;
    }
    if (section != "[Service]") continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key(base::Trim(std::string_view(line).substr(0, equals), " \t"));
    std::string value = Specified(base::Trim(std::string_view(line).substr(equals + 1), " \t"));
    const std::string where = name + " line " + std::to_string(number) + ": ";
    if (key == "WorkingDirectory") {
      // Flag and path are set together, so a later WorkingDirectory= without "-" also takes back
      // the earlier leave to be missing.
      unit.working_directory_may_be_missing = value.starts_with('-');
      unit.working_directory = unit.working_directory_may_be_missing ? value.substr(1) : value;
    } else if (key == "User") {
      unit.user = value;
    } else if (key == "Group") {
      unit.group = value;
    } else if (key == "Environment") {
      // With an empty value UnitWords gives no words, so the line only clears. A drop-in with
      // "Environment=" and then "Environment=A=1" leaves A=1 alone.
      if (value.empty()) unit.environment.clear();
      for (const auto& word : UnitWords(value)) {
        const auto at = word.find('=');
        // Keeps the rule ServiceTarget relies on when it splits: each stored word has a "=" after
        // a valid name.
        if (at == std::string::npos || !IsVariableName(word.substr(0, at))) {
          problems.push_back(where + "Environment=\"" + word + "\" is no NAME=value: systemd ignores it");
          continue;
        }
        unit.environment.push_back(word);
      }
    } else if (key == "EnvironmentFile") {
      if (value.empty()) unit.environment_files.clear();
      for (const auto& word : UnitWords(value)) {
        const bool optional = word.starts_with('-');
        unit.environment_files.push_back({optional ? word.substr(1) : word, optional});
      }
    }
  }
}

}  // namespace velmod_runtime
