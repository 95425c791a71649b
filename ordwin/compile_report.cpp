/*
 * Turns the counts and capped samples in a CompileSummary into lines of text, with the remainder
 * worked out from the totals.
 */
#include "ordwin/compile_report.h"

namespace ordwin {

std::vector<std::string> ProblemLines(const std::string& source, const CompileSummary& summary) {
  std::vector<std::string> lines;
  for (const auto& problem : summary.problems) {
    lines.push_back(source + ": line " + std::to_string(problem.line) + ": " + problem.message);
  }
  // The summary names at most 200 problems but counts all: with 250 in total, this gives "and 50
  // more problems". The cast keeps the subtraction signed.
  const auto more = summary.problems_total - static_cast<std::int64_t>(summary.problems.size());
  if (more > 0) lines.push_back(source + ": and " + std::to_string(more) + " more problems");
  if (summary.problems_total > 0) {
    lines.push_back(source + ": " + std::to_string(summary.problems_total) +
                    (summary.problems_total == 1 ? " problem" : " problems") + " in " +
                    std::to_string(summary.records) + (summary.records == 1 ? " line" : " lines"));
  }
  return lines;
}

std::vector<std::string> MixedEncodingLines(const std::string& source, const CompileSummary& summary) {
  std::vector<std::string> lines;
  // A list wholly in windows-1252 also ends here, however many such lines it has.
  if (!summary.mixed()) return lines;
  for (const auto line : summary.cp1252_line_numbers) {
    lines.push_back(source + ": line " + std::to_string(line) + " is not UTF-8; read as windows-1252");
  }
  // With 23 such lines and 20 numbers kept, 3 more are reported.
  const auto more = summary.cp1252_lines - static_cast<std::int64_t>(summary.cp1252_line_numbers.size());
  if (more > 0) lines.push_back(source + ": and " + std::to_string(more) + " more such lines");
  return lines;
}

}  // namespace ordwin
