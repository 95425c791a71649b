#include "tests/station_fixture.h"

#include <filesystem>

#include "stationdb/station_record.h"

namespace testing_support {

StationFixture::StationFixture(const std::string& request) {
  std::filesystem::create_directory(folder / "rcommand");
  WriteFile(station.settings(), "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n");
  WriteFile(station.request(), request);
  stationdb::StationRecord r;
  r.set_field(stationdb::StationField::Name, "Jens Hansen");
  r.set_field(stationdb::StationField::Town, "Odense C");
  r.set_field(stationdb::StationField::CallSign, "OZ7XYZ");
  WriteFile(station.stations(), std::string(r.bytes().data(), stationdb::StationRecordSize));
}

}  // namespace testing_support
