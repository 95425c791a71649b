// A count as a sentence says it: "1 station", "2 stations", "0 calls".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// n and the noun: `one` for 1, `many` (or `one` with an "s") for any other.
inline std::string Counted(std::uint64_t n, std::string_view one, std::string_view many = {}) {
  std::string noun(n == 1 ? one : many.empty() ? one : many);
  if (n != 1 && many.empty()) noun += 's';
  return std::to_string(n) + " " + noun;
}

}  // namespace base
