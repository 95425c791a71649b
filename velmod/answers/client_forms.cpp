/*
 * Parses the operator's lines of WHO TEXT [CHARS] and chooses from them the form of an answer.
 * Parse drops a bad line whole, with a note, and keeps the rest in file order, which Choose relies
 * on. A line holds its family as found in the table given to Parse, so Choose needs that same
 * table.
 */
#include "velmod/answers/client_forms.h"

#include "base/trim.h"
#include "base/whole_number.h"

namespace velmod {
namespace {

// The words of a line, blanks between.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!(line = base::Trim(line, " \t")).empty()) {
    const auto end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return words;
}

}  // namespace

std::string ChosenForm::Text() const {
  std::string text = std::string(aprs::AirTextName(this->text)) + ", " + std::to_string(chars) +
                     " characters a message, " + (client.empty() ? "client not known" : "for " + client);
  if (!set_by.empty()) text += " (rcommand/client-forms.txt: " + set_by + ")";
  return text;
}

ClientForms ClientForms::Parse(std::string_view text, const ClientTable& table, std::vector<std::string>* notes) {
  ClientForms forms;
  std::size_t number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    line = line.substr(0, line.find('#'));
    const auto words = Words(base::Trim(line, " \t\r"));
    if (words.empty()) continue;
    const auto note = [&](const std::string& what) {
      if (notes) notes->push_back("line " + std::to_string(number) + ": " + what);
    };
    if (words.size() < 2 || words.size() > 3) {
      note("\"" + std::string(base::Trim(line, " \t\r")) + "\" is not WHO TEXT [CHARS]");
      continue;
    }
    // A name in the table wins over a call pattern: WHO is tried as a pattern only when no family
    // has it, and then has to give exactly one.
    Line form{std::string(words[0]), table.Find(words[0]), {}, std::nullopt, std::nullopt};
    if (!form.family) {
      std::vector<station_folder::ListProblem> skipped;
      form.calls = SenderPatterns::Parse(words[0], &skipped);
      if (form.calls.size() != 1) {
        note("\"" + form.who + "\" is neither a client family of the table nor a call pattern");
        continue;
      }
    }
    if (words[1] != "-") {
      form.text = aprs::AirTextNamed(words[1]);
      if (!form.text) {
        note("\"" + std::string(words[1]) + "\" is none of utf-8, windows-1252, iso-8859-1, ascii and -");
        continue;
      }
    }
    if (words.size() == 3 && words[2] != "-") {
      const auto chars = base::ParseWholeNumber(form.who + "'s characters", words[2], aprs::MinMessageTextChars,
                                                aprs::MaxMessageTextChars);
      if (!chars) {
        note(chars.error().message());
        continue;
      }
      form.chars = static_cast<std::size_t>(*chars);
    }
    forms.lines_.push_back(std::move(form));
  }
  return forms;
}

ChosenForm ClientForms::Choose(const aprs::CallSign& asker, std::optional<std::size_t> family,
                               const ClientTable& table, const StationForm& station) const {
  ChosenForm chosen{station.text, station.chars, family ? table.family(*family).name : "", ""};
  bool text_set = false, chars_set = false;
  // Text and characters are settled apart, each by the first line that gives it. With a call line
  // "ascii -" and a family line "utf-8 60" the answer is ascii at 60 characters, and set_by names
  // the call line alone, as the first to set anything.
  const auto apply = [&](const Line& line) {
    if (line.text && !text_set) chosen.text = *line.text, text_set = true;
    if (line.chars && !chars_set) chosen.chars = *line.chars, chars_set = true;
    if (chosen.set_by.empty() && (line.text || line.chars)) chosen.set_by = line.who;
  };
  // Call lines go first wherever they stand in the file, so they outrank family lines.
  for (const auto& line : lines_) {
    if (!line.family && line.calls.Matches(asker)) apply(line);
  }
  for (const auto& line : lines_) {
    // The first test is needed: a call line has no family, and for an asker whose client is
    // unknown two empty optionals would compare equal.
    if (line.family && line.family == family) apply(line);
  }
  // The table's row fills only what no line set; what it leaves open stays the station's.
  if (family) {
    const ClientFamily& row = table.family(*family);
    if (row.text && !text_set) chosen.text = *row.text;
    if (row.chars && !chars_set) chosen.chars = *row.chars;
  }
  return chosen;
}

}  // namespace velmod
