#include "compiler/station_list.h"

#include <cstring>
#include <span>

namespace compiler {

std::size_t FillRecordFromLine(std::string_view line, char* record) {
  std::size_t dropped = 0;
  int k = 1;
  std::size_t start = 0;
  // The piece behind the last ";" is one more field, also when empty, so a
  // final ";" changes nothing and an empty line is one empty field.
  for (;;) {
    const void* hit = start < line.size() ? std::memchr(line.data() + start, ';', line.size() - start) : nullptr;
    const std::size_t end = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : line.size();
    const std::string_view field = line.substr(start, end - start);
    if (k <= stationdb::StationFieldCount) {
      stationdb::FitField(std::span<char>(record + stationdb::StationFieldOffset(k), stationdb::StationFieldWidth(k)),
                          field);
    } else if (!field.empty()) {
      ++dropped;
    }
    ++k;
    if (!hit) break;
    start = end + 1;
  }
  for (; k <= stationdb::StationFieldCount; ++k) {
    std::memset(record + stationdb::StationFieldOffset(k), ' ', stationdb::StationFieldWidth(k));
  }
  return dropped;
}

}  // namespace compiler
