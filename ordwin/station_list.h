// One line of the station text list into one station record: fields split
// at ";" with no quoting, taken unchanged, field n into Field n; fields past
// the thirteenth are dropped.
#pragma once

#include <cstddef>
#include <string_view>

#include "qthfile/station_record.h"

namespace ordwin {

// Fills the 246 bytes of record from line (windows-1252, without its line
// end). Returns the number of fields past the thirteenth that held text.
std::size_t FillRecordFromLine(std::string_view line, char* record);

}  // namespace ordwin
