// The settings and request file readers on arbitrary bytes.
#include <cstdlib>

#include "server/run_files.h"
#include "server/text_file.h"
#include "stationdb/file_error.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile file(data, size);
  try {
    const auto settings = server::ReadSettings(file.path());
    if (settings.RegisterName.size() > server::MaxTextLineBytes) std::abort();
  } catch (const stationdb::FileError&) {
  }
  try {
    const auto request = server::ReadRequestLines(file.path());
    if (request.filled > server::RequestLines::SlotCount || request.slot(1).size() > 9) std::abort();
    for (const auto& slot : request.slots) {
      if (slot.size() > server::MaxTextLineBytes || (!slot.empty() && slot.front() == ';')) std::abort();
    }
  } catch (const stationdb::FileError&) {
  }
  (void)server::CountLines(file.path());
  return 0;
}
