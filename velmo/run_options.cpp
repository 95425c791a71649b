#include "velmo/run_options.h"

#include "stationdb/cp1252.h"

namespace velmo {

std::optional<int> ParseDelayMs(std::string_view text) {
  constexpr long long kDay = 24LL * 60 * 60 * 1000;
  if (text.empty() || text.size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kDay) return std::nullopt;
  return static_cast<int>(value);
}

std::string KeyFromArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return stationdb::ExternalTextToCp1252(joined);
}

}  // namespace velmo
