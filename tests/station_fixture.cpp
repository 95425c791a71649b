/*
 * Builds the expected station records and the folder that tests run against. RecordByTheScan only
 * cuts a line into fields and leaves filling and cutting to RecordBytes, so both follow the same
 * widths.
 */
#include "tests/station_fixture.h"

#include <filesystem>

#include "qthfile/station_record.h"

namespace testing_support {

std::string RecordBytes(const std::vector<std::string>& fields) {
  std::string record;
  for (int k = 1; k <= qthfile::StationFieldCount; ++k) {
    std::string field = k <= static_cast<int>(fields.size()) ? fields[k - 1] : "";
    // resize works both ways: a short text is filled with spaces, a long one loses its end.
    field.resize(qthfile::StationFieldWidth(k), ' ');
    record += field;
  }
  return record;
}

std::string RecordByTheScan(const std::string& line, std::size_t* dropped) {
  // The added ";" closes the last field. "a;b;" thus gets a third, empty field, which fills to the
  // same spaces as a missing one.
  const std::string text = line + ";";
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t j = 0; j < text.size(); ++j) {
    if (text[j] != ';') continue;
    fields.push_back(text.substr(start, j - start));
    start = j + 1;
  }
  *dropped = 0;
  for (std::size_t k = 13; k < fields.size(); ++k) *dropped += fields[k].empty() ? 0 : 1;
  if (fields.size() > 13) fields.resize(13);
  return RecordBytes(fields);
}

StationFixture::StationFixture(const std::string& request) {
  // Comes before the writes, as an ofstream creates no folders.
  std::filesystem::create_directory(folder / "rcommand");
  WriteFile(station.settings(), "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n");
  WriteFile(station.request(), request);
  qthfile::StationRecord r;
  r.set_field(qthfile::StationField::Name, "Jens Hansen");
  r.set_field(qthfile::StationField::Town, "Odense C");
  r.set_field(qthfile::StationField::CallSign, "OZ7XYZ");
  WriteFile(station.stations(), std::string(r.bytes().data(), qthfile::StationRecordSize));
}

}  // namespace testing_support
