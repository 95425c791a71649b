// The station list: line reading, UTF-8 conversion and the field splitter.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ordwin/line_reader.h"
#include "ordwin/station_list.h"
#include "base/cp1252.h"
#include "qthfile/station_record.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(data, size);
  auto opened = ordwin::LineReader::Open(file.path(), [](std::size_t field) { return field <= 13 ? std::size_t{143} : 0; });
  if (!opened) std::abort();
  ordwin::LineReader& reader = **opened;
  std::string_view line;
  char record[qthfile::StationRecordSize + 1];
  record[qthfile::StationRecordSize] = '\x7f';  // a guard behind the record
  std::size_t lines = 0;
  // A UTF-16 source is refused, nothing else.
  const auto next = [&] {
    const auto more = reader.Next(&line);
    if (more) return *more;
    if (!(size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))) std::abort();
    return false;
  };
  while (next()) {
    ++lines;
    if (line.find('\n') != std::string_view::npos) std::abort();
    std::string converted;
    std::size_t replaced = 0;
    if (base::AppendUtf8AsCp1252(line, converted, &replaced)) {
      if (converted.size() > line.size() || replaced > converted.size()) std::abort();
      if (base::Utf8ToCp1252(base::Cp1252ToUtf8(converted)) != converted) std::abort();
    }
    ordwin::FillRecordFromLine(line, record);
    if (record[qthfile::StationRecordSize] != '\x7f') std::abort();
    // Field 1 is the line up to its first ";", cut or filled to 35.
    const std::string_view first = line.substr(0, line.find(';'));
    const std::size_t kept = std::min<std::size_t>(first.size(), 35);
    if (std::memcmp(record, first.data(), kept) != 0) std::abort();
  }
  if (lines > size) std::abort();
  return 0;
}
