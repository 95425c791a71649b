// Whole numbers from settings and the environment, read one way everywhere.
#pragma once

#include <string_view>

#include "base/environment.h"
#include "base/result.h"

namespace base {

// text as a whole number from low to high: decimal digits only (no sign, no
// spaces), at most max_digits of them (18 at most). The error names the
// setting and its value: `NAME="text" is not a whole number from LOW to
// HIGH`, with `unit` (when given) after HIGH, e.g. "ms".
Result<long long> ParseWholeNumber(std::string_view name, std::string_view text, long long low, long long high,
                                   std::string_view unit = {}, std::size_t max_digits = 18);

// The environment variable `name` as ParseWholeNumber reads it, or fallback when
// it is unset (an empty value is a wrong value).
Result<long long> WholeNumberFromEnvironment(const Environment& environment, const char* name, long long low,
                                             long long high, long long fallback, std::string_view unit = {});

}  // namespace base
