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

// One pass over the source, taken as UTF-8 until a line is not UTF-8. When
// every line before it was ASCII, they give the same records either way and
// the pass goes on taking the source as windows-1252; otherwise false: the
// caller starts again taking it all as windows-1252.
base::Result<bool> Convert(LineReader& reader, const base::ReplacementFile& output, bool utf8,
                           CompileSummary* summary) {
  qthfile::StationRecordAppender appender(output.fd(), output.target());
  std::string converted;
  std::string_view line;
  bool beyond_ascii = false;  // a line so far held UTF-8 that is not ASCII
  summary->source_was_utf8 = utf8;
  for (;;) {
    const auto more = reader.Next(&line);
    if (!more) return more.error();
    if (!*more) break;
    if (reader.line_number() == 1 && line.starts_with(base::Utf8ByteOrderMark)) {
      line.remove_prefix(base::Utf8ByteOrderMark.size());
    }
    if (utf8 && (!IsAscii(line) || reader.dropped_non_utf8())) {
      converted.clear();
      std::size_t replaced = 0;
      if (!reader.dropped_non_utf8() && base::AppendUtf8AsCp1252(line, converted, &replaced)) {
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
    const auto appended = appender.AppendFilled([&](char* record) {
      summary->fields_dropped += static_cast<std::int64_t>(FillRecordFromLine(line, record));
    });
    if (!appended) return appended.error();
    summary->fields_dropped += static_cast<std::int64_t>(reader.dropped_fields());
  }
  if (auto finished = appender.Finish(); !finished) return finished.error();
  summary->records = appender.records_written();
  return true;
}

}  // namespace

base::Result<CompileSummary> CompileStationList(const std::string& source_path, const std::string& output_path) {
  auto reader = LineReader::Open(source_path, KeepBytes);
  if (!reader) return reader.error();
  auto output = base::ReplacementFile::Create(output_path);
  if (!output) return output.error();
  CompileSummary summary;
  const auto whole = Convert(**reader, *output, true, &summary);
  if (!whole) return whole.error();
  if (!*whole) {
    if (!(*reader)->can_rewind()) {
      return base::Error(source_path + ": line " + std::to_string((*reader)->line_number()) +
                         " is not UTF-8, but lines before it were; a list read from a pipe cannot be read "
                         "again as windows-1252: give it as a file");
    }
    summary = CompileSummary{};
    if (auto rewound = (*reader)->Rewind(); !rewound) return rewound.error();
    if (auto restarted = output->Restart(); !restarted) return restarted.error();
    if (const auto again = Convert(**reader, *output, false, &summary); !again) return again.error();
  }
  if (auto committed = output->Commit(); !committed) return committed.error();
  return summary;
}

}  // namespace ordwin
