#include "ordwin/compile_station_list.h"

#include "ordwin/line_reader.h"
#include "ordwin/station_list.h"
#include "stationdb/cp1252.h"
#include "stationdb/replacement_file.h"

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
  return field <= stationdb::StationFieldWidths.size() ? stationdb::StationFieldWidths[field - 1] * kMaxUtf8Bytes + 3
                                                       : 0;
}

// One pass over the source, taken as UTF-8 until a line is not UTF-8. When
// every line before it was ASCII, they give the same records either way and
// the pass goes on taking the source as windows-1252; otherwise false: the
// caller starts again taking it all as windows-1252.
bool Convert(LineReader& reader, stationdb::StationFile& output, bool utf8, CompileSummary* summary) {
  stationdb::StationRecordAppender appender(output);
  std::string converted;
  std::string_view line;
  bool beyond_ascii = false;  // a line so far held UTF-8 that is not ASCII
  summary->source_was_utf8 = utf8;
  while (reader.Next(&line)) {
    if (reader.line_number() == 1 && line.starts_with(stationdb::Utf8ByteOrderMark)) {
      line.remove_prefix(stationdb::Utf8ByteOrderMark.size());
    }
    if (utf8 && (!IsAscii(line) || reader.dropped_non_utf8())) {
      converted.clear();
      std::size_t replaced = 0;
      if (!reader.dropped_non_utf8() && stationdb::AppendUtf8AsCp1252(line, converted, &replaced)) {
        beyond_ascii = true;
        summary->characters_replaced += static_cast<std::int64_t>(replaced);
        line = converted;
      } else if (beyond_ascii) {
        return false;
      } else {
        utf8 = false;
        summary->source_was_utf8 = false;
      }
    }
    appender.AppendFilled([&](char* record) {
      summary->fields_dropped += static_cast<std::int64_t>(FillRecordFromLine(line, record));
    });
    summary->fields_dropped += static_cast<std::int64_t>(reader.dropped_fields());
  }
  appender.Finish();
  summary->records = appender.records_written();
  return true;
}

}  // namespace

CompileSummary CompileStationList(const std::string& source_path, const std::string& output_path) {
  LineReader reader(source_path, KeepBytes);
  stationdb::ReplacementFile output(output_path);
  CompileSummary summary;
  if (!Convert(reader, output.file(), true, &summary)) {
    if (!reader.can_rewind()) {
      throw stationdb::FileError(source_path + ": line " + std::to_string(reader.line_number()) +
                                 " is not UTF-8, but lines before it were; a list read from a pipe cannot be read "
                                 "again as windows-1252: give it as a file");
    }
    summary = CompileSummary{};
    reader.Rewind();
    output.Restart();
    Convert(reader, output.file(), false, &summary);
  }
  output.Commit();
  return summary;
}

}  // namespace ordwin
