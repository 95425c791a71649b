/*
 * Reads the settings and request files into structs without altering the text of a line, and
 * throws FileError when the content cannot serve a run.
 */
#include "server/run_files.h"

#include "server/text_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"

namespace server {

Settings ReadSettings(const std::string& path) {
  const auto lines = ReadFirstLines(path, 3);
  if (lines.size() < 3) {
    throw stationdb::FileError(path + ": has " + std::to_string(lines.size()) +
                               " lines; it needs three (call sign, address and path, owner's call sign)");
  }
  return Settings{lines[0], lines[1], lines[2]};
}

RequestLines ReadRequestLines(const std::string& path) {
  RequestLines request;
  for (auto& line : ReadFirstLines(path, RequestLines::LinesRead)) {
    // Comments use up the ten lines read but no slot. An empty line is data and fills a slot, so
    // it can hold the place of an unused one.
    if (!line.empty() && line.front() == ';') continue;
    if (request.filled == RequestLines::SlotCount) break;
    request.slots[request.filled++] = std::move(line);
  }
  // With no data lines slot 1 is still an empty string, which passes this test.
  if (request.slot(1).size() > RequestLines::MaxCallLength) {
    throw stationdb::FileError(path + ": the asking station \"" + request.slot(1) + "\" is longer than " +
                               std::to_string(RequestLines::MaxCallLength) + " characters");
  }
  return request;
}

}  // namespace server
