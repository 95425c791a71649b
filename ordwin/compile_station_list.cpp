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

// One pass over the source. In UTF-8 mode, false as soon as a line turns out
// not to be UTF-8; the caller then starts again taking it as windows-1252.
bool Convert(LineReader& reader, stationdb::StationFile& output, bool utf8, CompileSummary* summary) {
  stationdb::StationRecordAppender appender(output);
  std::string converted;
  std::string_view line;
  bool first = true;
  while (reader.Next(&line)) {
    if (first && line.starts_with(stationdb::Utf8ByteOrderMark)) line.remove_prefix(stationdb::Utf8ByteOrderMark.size());
    first = false;
    if (utf8 && !IsAscii(line)) {
      converted.clear();
      std::size_t replaced = 0;
      if (!stationdb::AppendUtf8AsCp1252(line, converted, &replaced)) return false;
      summary->characters_replaced += static_cast<std::int64_t>(replaced);
      line = converted;
    }
    appender.AppendFilled([&](char* record) {
      summary->fields_dropped += static_cast<std::int64_t>(FillRecordFromLine(line, record));
    });
  }
  appender.Finish();
  summary->records = appender.records_written();
  return true;
}

}  // namespace

CompileSummary CompileStationList(const std::string& source_path, const std::string& output_path) {
  LineReader reader(source_path);
  stationdb::ReplacementFile output(output_path);
  CompileSummary summary;
  if (!Convert(reader, output.file(), true, &summary)) {
    summary = CompileSummary{};
    summary.source_was_utf8 = false;
    reader.Rewind();
    output.Restart();
    Convert(reader, output.file(), false, &summary);
  }
  output.Commit();
  return summary;
}

}  // namespace ordwin
