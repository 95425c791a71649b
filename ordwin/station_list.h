// One line of the station text list into one station record: fields split
// at ";" with no quoting, taken unchanged, field n into Field n; fields past
// the thirteenth are dropped.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "qthfile/station_record.h"

namespace ordwin {

// A line split at ";" once, for the record and the checks alike: its first
// 13 fields, how many it has, how many past the thirteenth hold text, and
// whether it holds a character APRS reserves in messages ("|", "~", "{").
struct LineFields {
  std::array<std::string_view, qthfile::StationFieldCount> at{};
  std::size_t count = 0;
  std::size_t dropped = 0;
  bool reserved = false;
};
LineFields SplitFields(std::string_view line);

// Fills the 246 bytes of record from line (windows-1252, without its line
// end). Returns the number of fields past the thirteenth that held text.
std::size_t FillRecordFromLine(std::string_view line, char* record);
// The same in the one pass that splits the line into *fields, for its
// checks too (fields is reused from line to line: nothing is copied).
void FillRecordAndSplit(std::string_view line, char* record, LineFields* fields);
// The same for the record alone: the reserved characters not looked for.
void FillRecord(std::string_view line, char* record, LineFields* fields);

}  // namespace ordwin
