#include <gtest/gtest.h>

#include "station/request.h"
#include "station/settings.h"
#include "station/text_file.h"
#include "stationdb/file_error.h"
#include "tests/temp_folder.h"

namespace {

using namespace station;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Settings, ThreeLinesTakenWhole) {
  TempFolder folder;
  const std::string path = folder / "rcsetup.txt";
  WriteFile(path, " oz9qth \r\nAPRS,WIDE2-2\nOZ1OWN\r\nignored\r\n");
  const Settings s = ReadSettings(path);
  EXPECT_EQ(s.register_name, " oz9qth ");
  EXPECT_EQ(s.send_address, "APRS,WIDE2-2");
  EXPECT_EQ(s.owner_call, "OZ1OWN");
}

TEST(Settings, MissingOrShortFileIsAnErrorNamingIt) {
  TempFolder folder;
  const std::string path = folder / "rcsetup.txt";
  for (const std::string content : {"", "OZ9QTH\r\nAPRS\r\n", "__missing__"}) {
    std::filesystem::remove(path);
    if (content != "__missing__") WriteFile(path, content);
    try {
      ReadSettings(path);
      ADD_FAILURE() << "accepted \"" << content << "\"";
    } catch (const stationdb::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

struct RequestCase {
  std::string name;
  std::string content;
  std::vector<std::string> slots;  // the filled slots, in order
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class RequestFileTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFileTest, FillsSlotsFromDataLines) {
  const auto& c = GetParam();
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", c.content);
  const RequestLines request = ReadRequestLines(folder / "Rcommand.txt");
  ASSERT_EQ(request.filled, c.slots.size());
  for (std::size_t n = 1; n <= RequestLines::MaxDataLines; ++n) {
    EXPECT_EQ(request.data_lines[n - 1], n <= c.slots.size() ? c.slots[n - 1] : "") << "slot " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestFileTest,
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

TEST(RequestFile, TooLongCallIsRefused) {
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", "OZ1ABCD-15\r\n");
  EXPECT_THROW(ReadRequestLines(folder / "Rcommand.txt"), stationdb::FileError);
}

TEST(TextFile, LinesPastTheLimitAreRefused) {
  TempFolder folder;
  const std::string path = folder / "long.txt";
  WriteFile(path, std::string(MaxTextLineBytes, 'x') + "\r\n" + std::string(MaxTextLineBytes, 'y'));
  EXPECT_EQ(ReadFirstLines(path, 2).at(1).size(), MaxTextLineBytes);
  WriteFile(path, "ok\n" + std::string(MaxTextLineBytes + 1, 'x') + "\n");
  EXPECT_THROW(ReadFirstLines(path, 2), stationdb::FileError);
  EXPECT_EQ(ReadFirstLines(path, 1).size(), 1u) << "lines past those read are never looked at";
}

TEST(TextFile, DirectoryInPlaceOfAFileIsAnError) {
  TempFolder folder;
  EXPECT_THROW(ReadFirstLines(folder.path(), 3), stationdb::FileError);
}

}  // namespace
