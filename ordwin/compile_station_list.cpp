#include "ordwin/compile_station_list.h"

#include "ordwin/line_reader.h"
#include "ordwin/station_list.h"
#include "base/cp1252.h"
#include "base/replacement_file.h"
#include "qthfile/station_file.h"

namespace ordwin {
namespace {

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// What a long line keeps of each field: enough UTF-8 for the field's width.
std::size_t KeepBytes(std::size_t field) {
  constexpr std::size_t kMaxUtf8Bytes = 4;
  return field <= qthfile::StationFieldWidths.size() ? qthfile::StationFieldWidths[field - 1] * kMaxUtf8Bytes + 3
                                                       : 0;
}

// Where a line's encoding is known, so that one stray byte changes nothing
// but its own line: a line that is valid UTF-8 is taken as UTF-8, any other
// as windows-1252. (ASCII lines are the same either way.)
base::Status Convert(LineReader& reader, const base::ReplacementFile& output, CompileSummary* summary) {
  qthfile::StationRecordAppender appender(output.fd(), output.target());
  std::string converted;
  std::string_view line;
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
    const auto appended = appender.AppendFilled([&](char* record) {
      summary->fields_dropped += static_cast<std::int64_t>(FillRecordFromLine(line, record));
    });
    if (!appended) return appended.error();
    summary->fields_dropped += static_cast<std::int64_t>(reader.dropped_fields());
  }
  if (auto finished = appender.Finish(); !finished) return finished.error();
  summary->records = appender.records_written();
  return base::Ok();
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
  CompileSummary summary;
  if (auto converted = Convert(**reader, *output, &summary); !converted) return converted.error();
  // A list written to while it was read gives a station file of no one
  // state of it: the old station file is kept.
  if (auto unchanged = (*reader)->CheckUnchanged(); !unchanged) return unchanged.error();
  if (auto committed = output->Commit(); !committed) return committed.error();
  return summary;
}

}  // namespace ordwin
