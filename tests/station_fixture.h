// A station folder for one test: rcommand/ with the settings of OZ9QTH
// (owner OZ1OWN), a request and a station file holding one station, OZ7XYZ
// "Jens Hansen" in "Odense C". Removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "station_folder/station_folder.h"
#include "tests/temp_folder.h"

namespace testing_support {

// The 246 bytes of a station record whose fields hold these texts, field by
// field from field 1, each filled with spaces to its width.
std::string RecordBytes(const std::vector<std::string>& fields);

// The record of a station list line by the plainest scan: a ";" appended,
// each ";" closes a field; *dropped: fields past the thirteenth that held text.
std::string RecordByTheScan(const std::string& line, std::size_t* dropped);

class StationFixture {
 public:
  explicit StationFixture(const std::string& request = "OZ1ABC\r\nq\r\n");

  TempFolder folder;
  station_folder::StationFolder station{folder.path()};
};

}  // namespace testing_support
