/*
 * Runs tables of accepted and refused text through the call sign and address parsers. Accepted
 * text comes back in upper case, and an address also loses the blanks around its parts; refused
 * text gives no value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/call_sign.h"

namespace {

using aprs::NormalizeCallSign;
using aprs::ParseAddressText;

TEST(CallSign, Rules) {
  const std::pair<std::string, std::string> valid[] = {
      {"OZ9QTH", "OZ9QTH"}, {"oz9qth-7", "OZ9QTH-7"}, {"A", "A"}, {"WIDE2-2", "WIDE2-2"}, {"N0CALL-15", "N0CALL-15"},
      {"X-0", "X-0"}};
  for (const auto& [in, out] : valid) EXPECT_EQ(NormalizeCallSign(in), out) << in;
  // The SSID limits show here: 16 is one above the accepted 15, and "07" is refused for its
  // leading zero although a plain 0 passes above.
  for (const std::string bad : {"", "OZ9QTHX", "OZ9-16", "OZ9-", "-1", "OZ 9", "OZ9-07", "\xC6Z1", "OZ9-1-2"}) {
    EXPECT_FALSE(NormalizeCallSign(bad).has_value()) << bad;
  }
}

TEST(CallSign, AddressText) {
  const auto path = ParseAddressText(" APRS , WIDE2-2,wide1-1 ");
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_EQ(path->destination, "APRS");
  EXPECT_EQ(path->digipeaters, (std::vector<std::string>{"WIDE2-2", "WIDE1-1"}));
  // The last text names nine digipeaters, one more than the limit checked below.
  for (const std::string bad : {"", ",WIDE1-1", "APRS,", "APRS,BAD CALL", "APRS,A,B,C,D,E,F,G,H,I"}) {
    const auto refused = ParseAddressText(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().message().find('"'), std::string::npos);
  }
  EXPECT_TRUE(ParseAddressText("APRS,A,B,C,D,E,F,G,H")) << "eight digipeaters fit";
}

TEST(CallSign, PlaceholderWithAnySsid) {
  for (const char* placeholder : {"N0CALL", "N0CALL-1", "N0CALL-15"}) EXPECT_TRUE(aprs::IsPlaceholderCallSign(placeholder));
  for (const char* real : {"N0CAL", "N0CALLS", "OZ9QTH", "XN0CALL"}) EXPECT_FALSE(aprs::IsPlaceholderCallSign(real));
}

}  // namespace
