/*
 * Checks how a request file becomes a list of data lines. Each case is written to Rcommand.txt in
 * a temporary folder and read back with ReadRequestLines, whose result is either the lines or an
 * error.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "station_folder/request_reader.h"
#include "tests/temp_folder.h"

namespace {

using namespace station_folder;
using testing_support::TempFolder;
using testing_support::WriteFile;

struct RequestCase {
  std::string name;
  std::string content;
  std::vector<std::string> data_lines;  // the data lines filled, in order
};

// GoogleTest finds this by argument lookup and shows the case name in its output instead of the
// whole struct.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class RequestReaderTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestReaderTest, TakesTheDataLinesInOrder) {
  const auto& c = GetParam();
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", c.content);
  const auto read = ReadRequestLines(folder / "Rcommand.txt");
  // The result holds either a value or an error, so it is tested before it is dereferenced.
  ASSERT_TRUE(read) << read.error().message();
  const RequestLines& request = *read;
  ASSERT_EQ(request.filled, c.data_lines.size());
  // Entries past the filled ones must be empty strings, so all of them are checked.
  for (std::size_t n = 1; n <= RequestLines::MaxDataLines; ++n) {
    EXPECT_EQ(request.data_lines[n - 1], n <= c.data_lines.size() ? c.data_lines[n - 1] : "") << "data line " << n;
  }
}

// Lines starting with a semicolon are skipped as data but still count towards the ten lines read:
// after nine of them A is line ten and is taken, while B is line eleven and is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestReaderTest,
    ::testing::Values(
        RequestCase{"Alternating", ";c\r\nA\r\n;c\r\nB\r\n;c\r\nC\r\n;c\r\nD\r\n;c\r\nE\r\n", {"A", "B", "C", "D", "E"}},
        RequestCase{"EmptyLineIsData", "A\r\n\r\nC\r\n", {"A", "", "C"}},
        RequestCase{"SpaceBeforeSemicolonIsData", " ;x\r\n", {" ;x"}},
        RequestCase{"OnlyTheFirstTenLines", ";1\n;2\n;3\n;4\n;5\n;6\n;7\n;8\n;9\nA\nB\n", {"A"}},
        RequestCase{"MoreThanFiveDataLines", "1\n2\n3\n4\n5\n6\n7\n", {"1", "2", "3", "4", "5"}},
        RequestCase{"LastLineWithoutLineEnd", "OZ1ABC\r\nq", {"OZ1ABC", "q"}},
        RequestCase{"Empty", "", {}},
        RequestCase{"NineCharacterCall", "OZ1ABC-15\r\n", {"OZ1ABC-15"}}),
    [](const auto& info) { return info.param.name; });

// The call has ten characters, one more than the longest accepted in the cases above.
TEST(RequestReader, TooLongCallIsRefused) {
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", "OZ1ABCD-15\r\n");
  EXPECT_FALSE(ReadRequestLines(folder / "Rcommand.txt"));
}

}  // namespace
