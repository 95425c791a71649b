// The positions heard as velmod keeps them for its next start
// (rcommand/velmod-positions.txt): one station a line, the least recently
// heard first, "CALL LAT LON AMBIGUITY HEARD LINK": the degrees in the
// shortest form that reads back as the same number, HEARD in seconds
// since 1970 (UTC), LINK as velmod's files name a link ("radio:1").
// A station given twice is the later line's.
//
// Read back a part at a time, each line checked: a line that is none (a
// field missing, a number that is no number, a place off the earth, a
// time before any velmod ran or ahead of the clock) is named with its
// number and dropped; the rest of the file is read all the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "velmod/positions/heard_positions.h"

namespace velmod {

// The line of one station, its line end included, at the end of `text`.
void AppendPositionLine(std::string& text, const HeardPosition& heard);
// One line (without its line end), checked against the clock `now`; the
// error says what is wrong with it.
base::Result<HeardPosition> ParsePositionLine(std::string_view line, WallTime now);

// The table's stations as the file holds them, in one text (for a small
// table and the tests; velmod writes its file a slice at a time).
std::string PositionsText(HeardPositions& table);

// A kept file fed to the table as it is read, a part at a time, lines cut
// anywhere between parts.
class PositionsFileReader {
 public:
  // The lines named in full; those past them are counted only.
  static constexpr std::size_t MaxNamed = 10;

  PositionsFileReader(HeardPositions& table, WallTime now) : table_(table), now_(now) {}
  void Feed(std::string_view part);
  // After the last part: its last line, if it had no line end, was cut
  // short, and is named and dropped.
  void End();

  std::size_t lines() const { return line_number_; }  // lines read so far
  std::size_t read() const { return read_; }        // stations read back
  std::size_t dropped() const { return dropped_; }  // lines that are none
  // "line 7: the latitude \"nan\" is no number", the first MaxNamed.
  const std::vector<std::string>& named() const { return named_; }

 private:
  void Line(std::string_view line);

  HeardPositions& table_;
  WallTime now_;
  // A station's line is some 60 characters; one past this is none.
  static constexpr std::size_t kLongestLine = 256;
  std::string partial_;  // a line cut at the end of the last part
  bool overlong_ = false;  // the line under way is past kLongestLine
  std::size_t line_number_ = 0, read_ = 0, dropped_ = 0;
  std::vector<std::string> named_;
};

// A whole text fed through a reader, then the table's restore ended.
void LoadPositionsText(HeardPositions& table, std::string_view text, WallTime now, PositionsFileReader* reader = nullptr);

}  // namespace velmod
