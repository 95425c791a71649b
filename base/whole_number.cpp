/*
 * Reads decimal text into a bounded number, and lets an unset environment variable take a fallback
 * while a set one must pass the same check.
 */
#include "base/whole_number.h"

#include <algorithm>
#include <string>

namespace base {

Result<long long> ParseWholeNumber(std::string_view name, std::string_view text, long long low, long long high,
                                   std::string_view unit, std::size_t max_digits) {
  long long value = 0;
  // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow long long. Leading
  // zeros count towards the limit.
  bool fits = !text.empty() && text.size() <= std::min<std::size_t>(max_digits, 18);
  for (char c : text) {
    // Once false, fits stays false, so later digits are no longer added.
    if (c < '0' || c > '9') fits = false;
    if (fits) value = value * 10 + (c - '0');
  }
  if (fits && value >= low && value <= high) return value;
  return Error::Invalid(std::string(name) + "=\"" + std::string(text) + "\" is not a whole number from " + std::to_string(low) +
               " to " + std::to_string(high) + (unit.empty() ? "" : " " + std::string(unit)));
}

Result<long long> WholeNumberFromEnvironment(const Environment& environment, const char* name, long long low,
                                             long long high, long long fallback, std::string_view unit) {
  const char* text = environment(name);
  if (!text) return fallback;
  return ParseWholeNumber(name, text, low, high, unit);
}

}  // namespace base
