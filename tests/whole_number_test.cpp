/*
 * Pins down which texts base::ParseWholeNumber accepts and how it words a refusal, then how
 * base::WholeNumberFromEnvironment treats a name that is unset and one set to nothing. The lookup
 * is passed in as a lambda, so no variable has to be set for the test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/whole_number.h"

namespace {

TEST(WholeNumber, DigitsOnlyWithinTheRange) {
  // 65535 and 65536 stand on either side of the upper bound. The nineteen nines exceed even a long
  // long (about 9.22e18), so an overflow has to be refused, not wrapped into the range.
  const std::pair<std::string, std::optional<long long>> cases[] = {
      {"1", 1}, {"65535", 65535}, {"00080", 80}, {"0", {}}, {"65536", {}}, {"", {}}, {"-1", {}}, {"+1", {}},
      {" 1", {}}, {"1 ", {}}, {"0x10", {}}, {"1e3", {}}, {"9999999999999999999", {}},
  };
  for (const auto& [text, value] : cases) {
    const auto parsed = base::ParseWholeNumber("PORT", text, 1, 65535);
    EXPECT_EQ(parsed ? std::optional<long long>(*parsed) : std::nullopt, value) << '"' << text << '"';
    if (!parsed) {
      EXPECT_EQ(parsed.error().message(), "PORT=\"" + text + "\" is not a whole number from 1 to 65535");
    }
  }
}

TEST(WholeNumber, FromTheEnvironmentOrItsDefault) {
  const auto unset = [](const char*) -> const char* { return nullptr; };
  const auto empty = [](const char*) -> const char* { return ""; };
  EXPECT_EQ(*base::WholeNumberFromEnvironment(unset, "N", 1, 9, 5), 5);
  EXPECT_FALSE(base::WholeNumberFromEnvironment(empty, "N", 1, 9, 5)) << "set but empty is a wrong value";
}

}  // namespace
