// A station folder for one test: rcommand/ with the settings of OZ9QTH
// (owner OZ1OWN), a request and a station file holding one station, OZ7XYZ
// "Jens Hansen" in "Odense C". Removed afterwards.
#pragma once

#include <string>

#include "station/station_folder.h"
#include "tests/temp_folder.h"

namespace testing_support {

class StationFixture {
 public:
  explicit StationFixture(const std::string& request = "OZ1ABC\r\nq\r\n");

  TempFolder folder;
  station::StationFolder station{folder.path()};
};

}  // namespace testing_support
