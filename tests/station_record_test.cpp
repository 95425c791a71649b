#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "qthfile/station_record.h"

namespace {

using namespace qthfile;

struct FitCase {
  int field;
  std::string text;
  std::string stored;  // the field's bytes in the record
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << "Field" << c.field << " \"" << c.text << "\""; }

class FieldFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FieldFitTest, FitsTextToTheFieldWidth) {
  const auto& c = GetParam();
  StationRecord record;
  record.set_field(c.field, c.text);
  EXPECT_EQ(record.field(c.field), c.stored);
  // Nothing outside the field is touched.
  std::string expected(StationRecordSize, ' ');
  expected.replace(StationFieldOffset(c.field), StationFieldWidth(c.field), c.stored);
  EXPECT_EQ(std::string(record.bytes().data(), StationRecordSize), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldFitTest,
    ::testing::Values(FitCase{11, "OZ1ABC", "OZ1ABC "},           // shorter: filled
                      FitCase{11, "OZ1ABCD", "OZ1ABCD"},          // exactly the width: no fill
                      FitCase{11, "OZ1ABCDE", "OZ1ABCD"},         // one longer: last character lost
                      FitCase{12, "xy", "x"},                      // field 12 holds one character
                      FitCase{5, "", "    "},                      // empty: spaces only
                      FitCase{1, "  lead and trail  ", "  lead and trail                   "},
                      FitCase{13, "\xC6\xD8\xC5", "\xC6\xD8\xC5       "}));  // 8-bit text kept byte for byte

TEST(StationRecordLayout, OffsetsFollowTheWidths) {
  const std::size_t expected[] = {0, 35, 70, 105, 125, 129, 149, 169, 204, 208, 228, 235, 236};
  for (int k = 1; k <= StationFieldCount; ++k) EXPECT_EQ(StationFieldOffset(k), expected[k - 1]) << "field " << k;
  EXPECT_EQ(StationRecord().bytes().size(), 246u);
}

}  // namespace
