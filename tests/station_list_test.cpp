/*
 * Checks the split of a station list line at its semicolons into a record of 246 bytes, where each
 * field has a fixed width and is filled with spaces. Named cases compare FillRecordFromLine with
 * records built from the fields expected; random lines compare it with RecordByTheScan, a plainer
 * way to the same bytes. The last test holds the reserved flag of SplitFields against a search of
 * the line. The random generators have fixed seeds, so a failing line comes back when the same
 * build runs again.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ordwin/station_list.h"
#include "qthfile/station_record.h"
#include "tests/station_fixture.h"

namespace {

// The record a line must give, built field by field from its pieces.
const auto Record = testing_support::RecordBytes;

struct LineCase {
  std::string name;
  std::string line;
  std::vector<std::string> fields;
  // Only fields past the thirteenth that hold text count: "...13;14;15" gives 2, while a final
  // semicolon after the thirteenth gives 0.
  std::size_t dropped = 0;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineToRecordTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineToRecordTest, GivesTheRecordByteForByte) {
  const auto& c = GetParam();
  // The X bytes show a place left unwritten: even a blank line must fill all 246 bytes with
  // spaces.
  std::string record(246, 'X');
  EXPECT_EQ(ordwin::FillRecordFromLine(c.line, record.data()), c.dropped);
  EXPECT_EQ(record, Record(c.fields));
}

const std::string k13 = "1;2;3;4;5;6;7;8;9;10;11;12;13";

INSTANTIATE_TEST_SUITE_P(
    Cases, LineToRecordTest,
    ::testing::Values(
        LineCase{"Blank", "", {}},
        LineCase{"ThreeFields", "Jens Hansen;x;Storegade 1", {"Jens Hansen", "x", "Storegade 1"}},
        LineCase{"FinalSemicolonChangesNothing", "a;b;", {"a", "b"}},
        LineCase{"ExactlyThirteen", k13, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
        LineCase{"FourteenthDropped", k13 + ";14;15", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, 2},
        LineCase{"ThirteenAndFinalSemicolon", k13 + ";", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, 0},
        LineCase{"SpacesAndCaseKept", "  a B  ;; c", {"  a B  ", "", " c"}},
        LineCase{"CutAtTheWidth", std::string(40, 'n') + ";;;;12345", {std::string(35, 'n'), "", "", "", "1234"}},
        LineCase{"OnlySemicolons", ";;;;;;;;;;;;;;;;", {}},
        LineCase{"LongLine", std::string(100000, 'z') + ";b", {std::string(35, 'z'), "b"}}),
    [](const auto& info) { return info.param.name; });

using testing_support::RecordByTheScan;

TEST(LineToRecordRandomTest, MatchesTheFieldByFieldScan) {
  std::mt19937 random(246);
  const std::string alphabet = std::string("ab ;;;\xe9\x80") + '\0';
  for (int round = 0; round < 20000; ++round) {
    std::string line(std::uniform_int_distribution<std::size_t>(0, 400)(random), ' ');
    // Uses only the first so many characters of the alphabet: with up to 3 the line has no
    // semicolon and is one long field, from 4 on it can split.
    const std::size_t kinds = std::uniform_int_distribution<std::size_t>(1, alphabet.size())(random);
    for (char& c : line) c = alphabet[std::uniform_int_distribution<std::size_t>(0, kinds - 1)(random)];
    // One guard byte stands on each side of the 246, so a write just before or after the record
    // changes an X.
    std::string guarded(248, 'X');
    const std::size_t dropped = ordwin::FillRecordFromLine(line, guarded.data() + 1);
    std::size_t expected_dropped = 0;
    ASSERT_EQ(guarded, "X" + RecordByTheScan(line, &expected_dropped) + "X") << "line: " << line;
    ASSERT_EQ(dropped, expected_dropped) << "line: " << line;
  }
}

// The split that the checks use tells a line that holds a character APRS
// reserves, wherever in the line it stands (bytes with the high bit set
// beside them: 0xBB is ";" with it, 0xFC is "|" with it).
TEST(LineToRecordRandomTest, TellsALineThatHoldsAReservedCharacter) {
  std::mt19937 random(48);
  const std::string alphabet = "a;\xbb\xfc\xfe|~{";
  for (int round = 0; round < 20000; ++round) {
    std::string line(std::uniform_int_distribution<std::size_t>(0, 40)(random), 'a');
    for (char& c : line) {
      // Only 8 of the 41 picks use the alphabet, so lines without a reserved character stay common
      // too.
      const auto pick = std::uniform_int_distribution<std::size_t>(0, 40)(random);
      c = pick < alphabet.size() ? alphabet[pick] : 'a';
    }
    ASSERT_EQ(ordwin::SplitFields(line).reserved, line.find_first_of("|~{") != std::string::npos) << "line: " << line;
  }
}

}  // namespace
