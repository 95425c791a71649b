// The settings file and the request file as the run reads them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace server {

// The three lines of the settings file, each taken whole: no trimming, no
// change of case.
struct Settings {
  std::string RegisterName;
  std::string SendAddress;
  std::string OwnerCall;
};

// Throws stationdb::FileError when the file is missing, unreadable or has
// fewer than three lines.
Settings ReadSettings(const std::string& path);

// The five slots of the request, filled from the data lines among the first
// ten lines of the request file (a line beginning with ";" is a comment).
struct RequestLines {
  static constexpr std::size_t SlotCount = 5;
  static constexpr std::size_t LinesRead = 10;
  static constexpr std::size_t MaxCallLength = 9;

  std::array<std::string, SlotCount> slots;
  std::size_t filled = 0;  // how many data lines filled slots; they are shown in order

  // Slot n, from 1 to 5, as the data model numbers them.
  const std::string& slot(std::size_t n) const { return slots[n - 1]; }
};

// Data lines after the fifth are ignored. Throws stationdb::FileError when the
// file is missing or unreadable, or when slot 1 is longer than nine characters
// (no APRS addressee can hold it).
RequestLines ReadRequestLines(const std::string& path);

}  // namespace server
