// The conversion of a station text list into the station file: line n
// becomes record n. The new file is written beside the old one under a
// temporary name and takes its place only when every record is written, so a
// reader sees the old file or the new one, and a failure leaves the old file
// exactly as it was.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace ordwin {

struct CompileSummary {
  std::int64_t records = 0;
  std::int64_t fields_dropped = 0;        // fields past the thirteenth that held text
  std::int64_t characters_replaced = 0;   // UTF-8 characters windows-1252 lacks, written as "?"
  bool source_was_utf8 = true;            // false: taken as windows-1252 as it stands
};

// The error names the file and the reason.
base::Result<CompileSummary> CompileStationList(const std::string& source_path, const std::string& output_path);

}  // namespace ordwin
