/*
 * Sorts the opening lines of the request file into data lines, and returns an error in their place
 * when the file cannot be read or the asking station is too long.
 */
#include "station_folder/request_reader.h"

#include "station_folder/text_file.h"

namespace station_folder {

base::Result<RequestLines> ReadRequestLines(const std::string& path) {
  auto lines = ReadFirstLines(path, RequestLines::LinesRead);
  if (!lines) return lines.error();
  RequestLines request;
  for (auto& line : *lines) {
    if (!line.empty() && line.front() == ';') continue;
    // A sixth data line ends the loop before it could be stored past the array.
    if (request.filled == RequestLines::MaxDataLines) break;
    request.data_lines[request.filled++] = std::move(line);
  }
  // A file without data lines passes, as its asking station is empty.
  if (request.asking_station().size() > RequestLines::MaxCallLength) {
    return base::Error::Invalid(path + ": the asking station \"" + request.asking_station() + "\" is longer than " +
                       std::to_string(RequestLines::MaxCallLength) + " characters");
  }
  return request;
}

}  // namespace station_folder
