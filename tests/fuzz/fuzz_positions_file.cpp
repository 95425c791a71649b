// A kept positions file of any bytes, read back a part at a time (cut where
// its first byte says): every station read lies on the earth with its
// ambiguity in range, the table holds no more than its bound, and what
// the table writes reads back to the same text, no line of it dropped.
#include <cmath>
#include <cstdlib>
#include <string>

#include "velmod/positions/positions_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t part = data[0] % 97 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto now = velmod::WallTime{} + std::chrono::seconds(1797508800);
  velmod::HeardPositions table(50);
  velmod::PositionsFileReader reader(table, now);
  for (std::size_t at = 0; at < bytes.size(); at += part) reader.Feed(bytes.substr(at, part));
  reader.End();
  table.EndRestore();
  if (table.size() > 50 || reader.read() + reader.dropped() > reader.lines()) std::abort();
  for (const auto& heard : table.Newest(table.size())) {
    if (!(std::fabs(heard.position.latitude) <= 90) || !(std::fabs(heard.position.longitude) <= 180)) std::abort();
    if (heard.position.ambiguity < 0 || heard.position.ambiguity > 4) std::abort();
  }
  const std::string text = velmod::PositionsText(table);
  velmod::HeardPositions again(50);
  velmod::PositionsFileReader second(again, now);
  velmod::LoadPositionsText(again, text, now, &second);
  if (second.dropped() != 0 || velmod::PositionsText(again) != text) std::abort();
  return 0;
}
