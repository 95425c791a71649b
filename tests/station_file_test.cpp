#include <gtest/gtest.h>

#include <random>

#include "stationdb/station_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace stationdb;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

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

class StationFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder / "qth.dat";
};

TEST_F(StationFileTest, CountIsWholeRecordsOnly) {
  for (const std::size_t size : {0u, 245u, 246u, 491u, 492u, 500u}) {
    WriteFile(path, std::string(size, 'x'));
    auto file = OpenStationFile(path);
    EXPECT_EQ(StationRecordCount(file), static_cast<std::int32_t>(size / 246)) << size << " bytes";
    CloseStationFile(file);
    EXPECT_EQ(ReadFile(path).size(), size) << "opening must not change the file";
  }
}

TEST_F(StationFileTest, OpeningAMissingFileCreatesAnEmptyOne) {
  for (auto access : {StationFileAccess::ReadWrite, StationFileAccess::ReadOrCreate}) {
    std::filesystem::remove(path);
    auto file = OpenStationFile(path, access);
    EXPECT_EQ(StationRecordCount(file), 0);
    CloseStationFile(file);
    EXPECT_TRUE(testing_support::Exists(path));
    EXPECT_EQ(ReadFile(path).size(), 0u);
  }
}

TEST_F(StationFileTest, OpenFailsWithTheFileNamed) {
  for (const std::string& bad : {folder / "missing-folder/qth.dat", folder.path()}) {
    try {
      OpenStationFile(bad, StationFileAccess::ReadOrCreate);
      ADD_FAILURE() << bad << " opened";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
    }
  }
}

TEST_F(StationFileTest, WritingRecordOneOfAnEmptyFileGivesExactly246Bytes) {
  auto file = OpenStationFile(path);
  StationRecord record;
  record.set_field(StationField::CallSign, "OZ1ABC");
  WriteStationRecord(file, 1, record);
  CloseStationFile(file);
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 246u);
  EXPECT_EQ(bytes.substr(228, 7), "OZ1ABC ");
}

TEST_F(StationFileTest, RewritingFirstRecordsKeepsTheLaterOnes) {
  std::string old;
  for (char c : {'a', 'b', 'c', 'd'}) old += std::string(246, c);
  old += "tail";
  WriteFile(path, old);
  auto file = OpenStationFile(path);
  WriteStationRecord(file, 1, StationRecord());
  WriteStationRecord(file, 2, StationRecord());
  CloseStationFile(file);
  EXPECT_EQ(ReadFile(path), std::string(492, ' ') + old.substr(492));
}

TEST_F(StationFileTest, ReadGivesFullWidthFieldsAndReplacesTheWholeRecord) {
  auto file = OpenStationFile(path);
  StationRecord first;
  for (int k = 1; k <= StationFieldCount; ++k) first.set_field(k, std::string(40, static_cast<char>('A' + k)));
  StationRecord second;
  second.set_field(StationField::Name, "Jens");
  WriteStationRecord(file, 1, first);
  WriteStationRecord(file, 2, second);
  const StationRecord back = ReadStationRecord(file, 2);
  EXPECT_EQ(back, second);
  EXPECT_EQ(back.field(StationField::Name), "Jens" + std::string(31, ' '));
  EXPECT_EQ(back.field(StationField::Extra2), std::string(35, ' '));
  EXPECT_EQ(ReadStationRecord(file, 1), first);
}

TEST_F(StationFileTest, RecordNumbersOutsideTheFileAreRefused) {
  auto file = OpenStationFile(path);
  WriteStationRecord(file, 1, StationRecord());
  EXPECT_THROW(ReadStationRecord(file, 0), FileError);
  EXPECT_THROW(ReadStationRecord(file, 2), FileError);
  EXPECT_THROW(WriteStationRecord(file, 3, StationRecord()), FileError);
  EXPECT_EQ(StationRecordCount(file), 1);
}

// The block-wise paths must give exactly what the record-by-record
// operations give, whatever the file's length.
TEST_F(StationFileTest, ScannerAndAppenderMatchRecordByRecordAccess) {
  std::mt19937 random(7);
  for (const std::size_t records : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
    std::string bytes(records * 246 + random() % 246, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteFile(path, bytes);
    auto file = OpenStationFile(path);
    StationRecordScanner scanner(file);
    std::int32_t n = 0;
    while (const char* record = scanner.Next()) {
      ++n;
      ASSERT_EQ(StationRecord(StationRecordBytes(record, 246)), ReadStationRecord(file, n));
      ASSERT_EQ(scanner.number(), n);
    }
    EXPECT_EQ(n, static_cast<std::int32_t>(records));

    const std::string copy = folder / "copy.dat";
    std::filesystem::remove(copy);
    auto out = OpenStationFile(copy);
    StationRecordAppender appender(out);
    for (std::int32_t k = 1; k <= n; ++k) appender.Append(ReadStationRecord(file, k));
    appender.Finish();
    CloseStationFile(out);
    EXPECT_EQ(ReadFile(copy), bytes.substr(0, records * 246));
  }
}

}  // namespace
