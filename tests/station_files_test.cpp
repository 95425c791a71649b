/*
 * Checks the text files of a station folder: the settings, the request with its data lines, and
 * the line reader with its length limit. The tests write a file into a temporary folder, read it
 * back and compare the values. Errors arrive as a thrown stationdb::FileError, so a refusal is
 * checked by catching it. For settings the message must also begin with the path and name the
 * faulty line.
 */
#include <gtest/gtest.h>

#include "station/request.h"
#include "station/settings.h"
#include "station/text_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "tests/temp_folder.h"

namespace {

using namespace station;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Settings, ReadTheWayOperatorsWriteThem) {
  // Spaces around a value, a UTF-8 byte order mark (Windows Notepad), LF or
  // CR LF: the same settings.
  const std::string files[] = {
      "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n",
      " oz9qth \r\nAPRS,WIDE2-2  \nOZ1OWN \r\nignored\r\n",
      "\xEF\xBB\xBFOZ9QTH\r\n APRS,WIDE2-2\r\n OZ1OWN",
  };
  // The files differ in line ends, outer spaces, a byte order mark and a surplus fourth line, none
  // of which may reach the values.
  for (const auto& content : files) {
    TempFolder folder;
    WriteFile(folder / "rcsetup.txt", content);
    const Settings s = ReadSettings(folder / "rcsetup.txt");
    // Case is folded here because the second file has the call in small letters.
    EXPECT_EQ(stationdb::UpperCp1252(s.register_name), "OZ9QTH") << content;
    EXPECT_EQ(s.send_address, "APRS,WIDE2-2") << content;
    EXPECT_EQ(s.owner_call, "OZ1OWN") << content;
  }
}

TEST(Settings, AWrongFileOrValueIsAnErrorNamingFileLineAndValue) {
  struct Case {
    std::string content;  // "__missing__": no file
    std::string message;  // part of the error after the path
  } cases[] = {
      {"__missing__", "cannot open"},
      {"", "has 0 lines; it needs three"},
      {"OZ9QTH\r\nAPRS\r\n", "has 2 lines; it needs three"},
      {"OZ 9QTH\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"OZ 9QTH\" is not a valid AX.25 call sign"},
      {"OZ9QTH-16\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"OZ9QTH-16\""},
      // windows-1252, shown once converted to UTF-8
      {"\xD8Z9QTH\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"\xC3\x98Z9QTH\""},
      {"OZ9QTH\r\nAPRS,A,B,C,D,E,F,G,H,I\r\nOZ1OWN\r\n", "line 2 (destination and path): the address \"APRS,A,B,C,D,E,F,G,H,I\" has 9 digipeaters"},
      {"OZ9QTH\r\nAPRS WIDE2-2\r\nOZ1OWN\r\n", "line 2 (destination and path): \"APRS WIDE2-2\" in the address"},
      {"OZ9QTH\r\nAPRS,WIDE2-2,\r\nOZ1OWN\r\n", "line 2 (destination and path): \"\" in the address \"APRS,WIDE2-2,\""},
      {"OZ9QTH\r\nAPRS\r\n\r\n", "line 3 (the owner's call sign) \"\" is not a valid AX.25 call sign"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder / "rcsetup.txt";
    // No file is written for the marker, so that case tests opening and not reading.
    if (c.content != "__missing__") WriteFile(path, c.content);
    try {
      ReadSettings(path);
      // Reached only if the wrong file was accepted without an exception.
      ADD_FAILURE() << "accepted \"" << c.content << "\"";
    } catch (const stationdb::FileError& error) {
      // Finding the path at position 0 shows that the message starts with it.
      EXPECT_EQ(std::string(error.what()).find(path + ": "), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

struct RequestCase {
  std::string name;
  std::string content;
  std::vector<std::string> slots;  // the filled slots, in order
};

// Lets GoogleTest print the short name in place of the raw struct.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class RequestFileTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFileTest, FillsSlotsFromDataLines) {
  const auto& c = GetParam();
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", c.content);
  const RequestLines request = ReadRequestLines(folder / "Rcommand.txt");
  // A wrong count ends the test before the slots are compared one by one.
  ASSERT_EQ(request.filled, c.slots.size());
  // Runs over all slots and not just the filled ones, because the rest must be empty strings.
  // Slots are numbered from 1, the array from 0.
  for (std::size_t n = 1; n <= RequestLines::MaxDataLines; ++n) {
    EXPECT_EQ(request.data_lines[n - 1], n <= c.slots.size() ? c.slots[n - 1] : "") << "slot " << n;
  }
}

// Two limits apply: ten lines are read, counting those that start with a semicolon, and five data
// lines are kept. An empty line is data and takes a slot, so A, an empty line and C fill three.
// Only a semicolon in the first column makes a comment.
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

// Ten characters on the first data line, against the nine-character call accepted above.
TEST(RequestFile, TooLongCallIsRefused) {
  TempFolder folder;
  WriteFile(folder / "Rcommand.txt", "OZ1ABCD-15\r\n");
  EXPECT_THROW(ReadRequestLines(folder / "Rcommand.txt"), stationdb::FileError);
}

TEST(TextFile, LinesPastTheLimitAreRefused) {
  TempFolder folder;
  const std::string path = folder / "long.txt";
  // Both lines have exactly the permitted length. The CR LF is not counted towards it, and the
  // second line has no line end at all.
  WriteFile(path, std::string(MaxTextLineBytes, 'x') + "\r\n" + std::string(MaxTextLineBytes, 'y'));
  EXPECT_EQ(ReadFirstLines(path, 2).at(1).size(), MaxTextLineBytes);
  // The second line is one byte too long, so asking for two lines fails while asking for one
  // succeeds.
  WriteFile(path, "ok\n" + std::string(MaxTextLineBytes + 1, 'x') + "\n");
  EXPECT_THROW(ReadFirstLines(path, 2), stationdb::FileError);
  EXPECT_EQ(ReadFirstLines(path, 1).size(), 1u) << "lines past those read are never looked at";
}

// On Linux a folder can be opened for reading and fails only at the read itself, so a check of the
// open alone could pass it off as an empty file.
TEST(TextFile, DirectoryInPlaceOfAFileIsAnError) {
  TempFolder folder;
  EXPECT_THROW(ReadFirstLines(folder.path(), 3), stationdb::FileError);
}

}  // namespace
