// The settings and request file readers on arbitrary bytes.
#include <cstdlib>

#include "station_folder/request_reader.h"
#include "station_folder/settings.h"
#include "station_folder/text_file.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(data, size);
  if (const auto settings = station_folder::ReadSettings(file.path())) {
    if (settings->station_call_sign.size() > station_folder::MaxTextLineBytes) std::abort();
  } else if (settings.error().message().find(station_folder::ShownPath(file.path())) != 0) {
    std::abort();  // every error names the file (the one its link leads to, as the operator edits it)
  }
  if (const auto request = station_folder::ReadRequestLines(file.path())) {
    if (request->filled > station_folder::RequestLines::MaxDataLines || request->asking_station().size() > 9) {
      std::abort();
    }
    for (const auto& line : request->data_lines) {
      if (line.size() > station_folder::MaxTextLineBytes || (!line.empty() && line.front() == ';')) std::abort();
    }
  }
  (void)station_folder::CountLines(file.path());
  return 0;
}
