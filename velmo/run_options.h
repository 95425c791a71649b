// What velmo takes from its command line and environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A delay in whole milliseconds: digits only, 0 allowed, at most a day.
std::optional<int> ParseDelayMs(std::string_view text);

// The key: the arguments joined by single spaces, untrimmed, in windows-1252.
std::string KeyFromArguments(const std::vector<std::string>& arguments);

}  // namespace velmo
