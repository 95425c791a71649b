// The request file, rcommand/Rcommand.txt: who asked and how to answer.
// Whoever heard the question writes it (velmod: request_writer.h) and velmo
// reads it here.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "base/result.h"

namespace station_folder {

// The data lines among the first ten lines of the request file (a line
// beginning with ";" is a comment), in file order, each taken whole.
struct RequestLines {
  static constexpr std::size_t MaxDataLines = 5;
  static constexpr std::size_t LinesRead = 10;
  static constexpr std::size_t MaxCallLength = 9;

  std::array<std::string, MaxDataLines> data_lines;  // lines past `filled` are empty
  std::size_t filled = 0;                            // how many data lines the file held (at most five)

  // Line 1: the asking station's call sign, the addressee of the reply.
  const std::string& asking_station() const { return data_lines[0]; }
  // Line 3: one more digipeater for the reply, or empty. Lines 2 and 5 are only shown.
  const std::string& extra_digipeater() const { return data_lines[2]; }
  // Line 4: "u" (either case) for the long reply form.
  const std::string& reply_style() const { return data_lines[3]; }
};

// Data lines after the fifth are ignored. An error naming the file when it
// is missing or unreadable, or when the asking station is longer than nine
// characters (no APRS addressee can hold it).
base::Result<RequestLines> ReadRequestLines(const std::string& path);

}  // namespace station_folder
