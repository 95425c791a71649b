#include "station/settings.h"

#include "station/text_file.h"
#include "stationdb/file_error.h"

namespace station {

Settings ReadSettings(const std::string& path) {
  auto lines = ReadFirstLines(path, 3);
  if (lines.size() < 3) {
    throw stationdb::FileError(path + ": has " + std::to_string(lines.size()) +
                               " lines; it needs three (call sign, address and path, owner's call sign)");
  }
  return Settings{std::move(lines[0]), std::move(lines[1]), std::move(lines[2])};
}

}  // namespace station
