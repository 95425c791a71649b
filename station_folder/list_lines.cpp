/*
 * Cuts a list file's text into its entries and words the message for a problem line. The entries
 * are views into the caller's text, which must outlive them.
 */
#include "station_folder/list_lines.h"

#include "base/cp1252.h"

namespace station_folder {
namespace {

std::string_view Blankless(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

std::vector<ListLine> ListLines(std::string_view text) {
  if (text.starts_with(base::Utf8ByteOrderMark)) text.remove_prefix(base::Utf8ByteOrderMark.size());
  std::vector<ListLine> lines;
  // Skipped lines are counted too: "# a\n\nOZ1ABC hide" gives one entry, numbered 3.
  for (std::size_t number = 1; !text.empty(); ++number) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The comment goes before the blanks do, so the space left ahead of "#" is trimmed as well.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Blankless(line);
    if (!line.empty()) lines.push_back({number, line});
  }
  return lines;
}

std::string ListProblemText(const std::string& path, const ListProblem& problem) {
  return path + " line " + std::to_string(problem.line) + ": " + problem.message;
}

}  // namespace station_folder
