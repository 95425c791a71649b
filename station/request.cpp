/*
 * Turns the first lines of the request file into data lines, skipping those that begin with a
 * semicolon, and throws when the asking station is too long for a reply.
 */
#include "station/request.h"

#include "station/text_file.h"
#include "stationdb/file_error.h"

namespace station {

RequestLines ReadRequestLines(const std::string& path) {
  RequestLines request;
  for (auto& line : ReadFirstLines(path, RequestLines::LinesRead)) {
    if (!line.empty() && line.front() == ';') continue;
    // Tested before the store, so filled never runs past the end of the array.
    if (request.filled == RequestLines::MaxDataLines) break;
    request.data_lines[request.filled++] = std::move(line);
  }
  if (request.asking_station().size() > RequestLines::MaxCallLength) {
    throw stationdb::FileError(path + ": the asking station \"" + request.asking_station() + "\" is longer than " +
                               std::to_string(RequestLines::MaxCallLength) + " characters");
  }
  return request;
}

}  // namespace station
