// The conversion of a station text list into the station file: line n
// becomes record n. The new file is written beside the old one under a
// temporary name and takes its place only when every record is written, so a
// reader sees the old file or the new one, and a failure leaves the old file
// exactly as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "ordwin/list_checks.h"

namespace ordwin {

struct CompileSummary {
  // How many line numbers cp1252_line_numbers keeps.
  static constexpr std::size_t LinesNamed = 20;

  std::int64_t records = 0;
  std::int64_t fields_dropped = 0;        // fields past the thirteenth that held text
  std::int64_t characters_replaced = 0;   // UTF-8 characters windows-1252 lacks, written as "?"
  std::int64_t utf8_lines = 0;            // lines beyond ASCII taken as UTF-8
  std::int64_t cp1252_lines = 0;          // lines that are not UTF-8, taken as windows-1252 as they stand
  std::vector<std::uint64_t> cp1252_line_numbers;  // the first LinesNamed of them
  // What is wrong with the list's lines (ordwin/list_checks.h): the first
  // ProblemsNamed named, and each kind counted.
  static constexpr std::size_t ProblemsNamed = 200;
  std::vector<ListProblem> problems;
  std::int64_t problem_counts[ListProblemKinds] = {};
  std::int64_t problems_total = 0;

  // A list that holds UTF-8 and lines that are not: those lines are worth a
  // warning (a windows-1252 list has no UTF-8 lines, and none is warned of).
  bool mixed() const { return utf8_lines > 0 && cp1252_lines > 0; }
};

// Each line is read as UTF-8 when it is valid UTF-8 and as windows-1252
// otherwise, from a file or a pipe alike. The list is refused when it is
// the output itself, or when it changed while it was read. The error names
// the file and the reason.
base::Result<CompileSummary> CompileStationList(const std::string& source_path, const std::string& output_path);

// The same reading and checking, with nothing written.
base::Result<CompileSummary> CheckStationList(const std::string& source_path);

}  // namespace ordwin
