// The station file reader and the lookup over arbitrary file contents.
#include <cstdlib>

#include "qthfile/station_file.h"
#include "base/cp1252.h"
#include "base/trim.h"
#include "velmo/lookup.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes are the key, the rest the station file.
  const std::size_t key_size = size > 0 ? data[0] % 9 : 0;
  if (size < 1 + key_size) return 0;
  const std::string key(reinterpret_cast<const char*>(data + 1), key_size);
  fuzz::MemoryFile file(data + 1 + key_size, size - 1 - key_size);
  auto opened = qthfile::OpenStationFile(file.path(), qthfile::StationFileAccess::ReadOrCreate);
  if (!opened) std::abort();
  auto& stations = *opened;
  const std::int32_t count = *qthfile::StationRecordCount(stations);
  if (static_cast<std::size_t>(count) != (size - 1 - key_size) / qthfile::StationRecordSize) std::abort();
  // The lookup's contract, record by record: the first call that is the
  // key (either case), else the first that is the key's base call (a key
  // with an SSID the file does not hold).
  const std::string key_upper = base::UpperCp1252(key);
  const auto found = *velmo::FindStation(stations, key_upper);
  const auto dash = key_upper.rfind('-');
  const std::string base_call = dash == std::string::npos || dash == 0 ? "" : key_upper.substr(0, dash);
  std::optional<qthfile::StationRecord> slow, by_base;
  for (std::int32_t n = 1; n <= count && !slow; ++n) {
    auto record = *qthfile::ReadStationRecord(stations, n);
    const std::string call = base::UpperCp1252(base::Trim(record.field(qthfile::StationField::CallSign)));
    if (call == key_upper) slow = record;
    if (!by_base && !base_call.empty() && call == base_call) by_base = record;
  }
  if (!slow) slow = by_base;
  if (found != slow) std::abort();
  if (found) {
    (void)velmo::LongReply(*found);
    (void)velmo::ShortReply(*found);
  }
  return 0;
}
