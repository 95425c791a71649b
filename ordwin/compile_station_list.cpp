#include "ordwin/compile_station_list.h"

#include <algorithm>
#include <cstring>
#include <future>

#include "ordwin/line_reader.h"
#include "ordwin/station_list.h"
#include "base/cp1252.h"
#include "base/replacement_file.h"
#include "qthfile/station_file.h"

namespace ordwin {
namespace {

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: a line is read once more here, so it must cost
  // little.
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

// What a long line keeps of each field: enough UTF-8 for the field's width.
std::size_t KeepBytes(std::size_t field) {
  constexpr std::size_t kMaxUtf8Bytes = 4;
  return field <= qthfile::StationFieldWidths.size() ? qthfile::StationFieldWidths[field - 1] * kMaxUtf8Bytes + 3
                                                       : 0;
}

void Count(std::vector<ListProblem> problems, CompileSummary* summary) {
  for (auto& problem : problems) {
    ++summary->problem_counts[static_cast<int>(problem.kind)];
    ++summary->problems_total;
    if (summary->problems.size() < CompileSummary::ProblemsNamed) summary->problems.push_back(std::move(problem));
  }
}

// Where a line's encoding is known, so that one stray byte changes nothing
// but its own line: a line that is valid UTF-8 is taken as UTF-8, any other
// as windows-1252. (ASCII lines are the same either way.) Each line is
// checked, then handed to `take` in windows-1252.
// checking: false when the lines are checked elsewhere (on their own
// reading, on another thread).
template <class Take>
base::Status ReadLines(LineReader& reader, CompileSummary* summary, bool checking, Take take) {
  ListChecker checker;
  // A station list line holds 12 ";" and a call at least.
  constexpr std::uint64_t kShortestLine = 16;
  if (const auto size = reader.file_size(); size > 0 && checking) checker.Expect(static_cast<std::size_t>(size / kShortestLine + 1));
  std::string converted;
  std::string_view line;
  LineFields fields;
  for (;;) {
    const auto more = reader.Next(&line);
    if (!more) return more.error();
    if (!*more) break;
    if (reader.line_number() == 1 && line.starts_with(base::Utf8ByteOrderMark)) {
      line.remove_prefix(base::Utf8ByteOrderMark.size());
    }
    if (!IsAscii(line) || reader.dropped_non_utf8()) {
      converted.clear();
      std::size_t replaced = 0;
      if (!reader.dropped_non_utf8() && base::AppendUtf8AsCp1252(line, converted, &replaced)) {
        ++summary->utf8_lines;
        summary->characters_replaced += static_cast<std::int64_t>(replaced);
        line = converted;
      } else {
        ++summary->cp1252_lines;
        if (summary->cp1252_line_numbers.size() < CompileSummary::LinesNamed) {
          summary->cp1252_line_numbers.push_back(reader.line_number());
        }
      }
    }
    // The record filled and the line split in one pass, for its checks too.
    if (auto taken = take(line, &fields); !taken) return taken;
    if (checking) {
      Count(checker.Check(reader.line_number(), line, fields,
                          summary->problems.size() < CompileSummary::ProblemsNamed),
            summary);
    }
    summary->fields_dropped += static_cast<std::int64_t>(reader.dropped_fields());
  }
  if (!checking) return base::Ok();
  // The calls listed twice, known now, among the rest in the order of their
  // lines: the first ProblemsNamed of all are named.
  std::int64_t listed_twice = 0;
  auto duplicates = checker.Finish(CompileSummary::ProblemsNamed, &listed_twice);
  summary->problem_counts[static_cast<int>(ListProblemKind::DuplicateCallSign)] += listed_twice;
  summary->problems_total += listed_twice;
  for (auto& duplicate : duplicates) summary->problems.push_back(std::move(duplicate));
  std::stable_sort(summary->problems.begin(), summary->problems.end(),
                   [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
  if (summary->problems.size() > CompileSummary::ProblemsNamed) summary->problems.resize(CompileSummary::ProblemsNamed);
  return base::Ok();
}

base::Status Convert(LineReader& reader, const base::ReplacementFile& output, bool checking, CompileSummary* summary) {
  qthfile::StationRecordAppender appender(output.fd(), output.target());
  const auto read = ReadLines(reader, summary, checking, [&](std::string_view line, LineFields* fields) -> base::Status {
    auto appended = appender.AppendFilled([&](char* record) {
      if (checking) {
        FillRecordAndSplit(line, record, fields);
      } else {
        FillRecord(line, record, fields);
      }
      summary->fields_dropped += static_cast<std::int64_t>(fields->dropped);
    });
    if (!appended) return appended.error();
    return base::Ok();
  });
  if (!read) return read;
  if (auto finished = appender.Finish(); !finished) return finished.error();
  summary->records = appender.records_written();
  return base::Ok();
}

// The checks of every line, with nothing written.
base::Result<CompileSummary> CheckLines(LineReader& reader) {
  CompileSummary summary;
  const auto read = ReadLines(reader, &summary, true, [&](std::string_view line, LineFields* fields) -> base::Status {
    FillRecordAndSplit(line, nullptr, fields);
    summary.fields_dropped += static_cast<std::int64_t>(fields->dropped);
    ++summary.records;
    return base::Ok();
  });
  if (!read) return read.error();
  return summary;
}

// The checks on a reading of their own of the list that `first` reads:
// the same file in the same state, or an error.
base::Result<CompileSummary> CheckSameStationList(const std::string& source_path, const LineReader& first) {
  auto reader = LineReader::Open(source_path, KeepBytes);
  if (!reader) return reader.error();
  if (!(*reader)->OpenedAsSameFile(first)) {
    return base::Error(source_path + ": changed while it was read; read it again once it is written");
  }
  auto checks = CheckLines(**reader);
  if (!checks) return checks;
  if (auto unchanged = (*reader)->CheckUnchanged(); !unchanged) return unchanged.error();
  return checks;
}

}  // namespace

base::Result<CompileSummary> CompileStationList(const std::string& source_path, const std::string& output_path) {
  auto reader = LineReader::Open(source_path, KeepBytes);
  if (!reader) return reader.error();
  if ((*reader)->IsSameFileAs(output_path)) {
    return base::Error(output_path + ": is the station list " + source_path +
                       " itself; write the station file to another file");
  }
  auto output = base::ReplacementFile::Create(output_path);
  if (!output) return output.error();
  // A file is read twice at once: the records here and the checks on a
  // thread of their own, so that a station with two cores compiles in
  // about the time of the records alone. A pipe is read once, for both.
  std::future<base::Result<CompileSummary>> checked;
  if ((*reader)->file_size() > 0) {
    checked = std::async(std::launch::async, [&] { return CheckSameStationList(source_path, **reader); });
  }
  CompileSummary summary;
  if (auto converted = Convert(**reader, *output, !checked.valid(), &summary); !converted) return converted.error();
  // A list written to while it was read gives a station file of no one
  // state of it: the old station file is kept.
  if (auto unchanged = (*reader)->CheckUnchanged(); !unchanged) return unchanged.error();
  if (checked.valid()) {
    auto checks = checked.get();
    if (!checks) return checks.error();
    summary.problems = std::move(checks->problems);
    std::copy(std::begin(checks->problem_counts), std::end(checks->problem_counts), std::begin(summary.problem_counts));
    summary.problems_total = checks->problems_total;
  }
  if (auto committed = output->Commit(); !committed) return committed.error();
  return summary;
}

base::Result<CompileSummary> CheckStationList(const std::string& source_path) {
  auto reader = LineReader::Open(source_path, KeepBytes);
  if (!reader) return reader.error();
  return CheckLines(**reader);
}

}  // namespace ordwin
