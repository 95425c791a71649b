// The settings and request file readers on arbitrary bytes.
#include <cstdlib>

#include "station/request.h"
#include "station/settings.h"
#include "station/text_file.h"
#include "stationdb/file_error.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(data, size);
  try {
    const auto settings = station::ReadSettings(file.path());
    if (settings.register_name.size() > station::MaxTextLineBytes) std::abort();
  } catch (const stationdb::FileError&) {
  }
  try {
    const auto request = station::ReadRequestLines(file.path());
    if (request.filled > station::RequestLines::MaxDataLines || request.asking_station().size() > 9) std::abort();
    for (const auto& slot : request.data_lines) {
      if (slot.size() > station::MaxTextLineBytes || (!slot.empty() && slot.front() == ';')) std::abort();
    }
  } catch (const stationdb::FileError&) {
  }
  (void)station::CountLines(file.path());
  return 0;
}
