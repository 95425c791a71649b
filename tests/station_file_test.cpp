/*
 * Checks the station file, a plain sequence of 246-byte records numbered from 1, by comparing its
 * operations with the raw bytes on disk. Records are written and read by number, then the scanner
 * and the appender are held to the same results. A test that looks at the bytes closes the file
 * first. Trailing bytes that do not fill a record are not counted, yet opening and rewriting leave
 * them in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "qthfile/station_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace qthfile;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The path is built from the folder, so the folder has to be declared first.
class StationFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder / "qth.dat";
};

TEST_F(StationFileTest, CountIsWholeRecordsOnly) {
  // The sizes lie around the record limits: 245 bytes hold no record, 246 and 491 hold one, 492
  // and 500 hold two.
  for (const std::size_t size : {0u, 245u, 246u, 491u, 492u, 500u}) {
    WriteFile(path, std::string(size, 'x'));
    auto file = *OpenStationFile(path);
    EXPECT_EQ(*StationRecordCount(file), static_cast<std::int32_t>(size / 246)) << size << " bytes";
    ASSERT_TRUE(CloseStationFile(file).ok());
    EXPECT_EQ(ReadFile(path).size(), size) << "opening must not change the file";
  }
}

TEST_F(StationFileTest, OpeningAMissingFileCreatesAnEmptyOne) {
  for (auto access : {StationFileAccess::ReadWrite, StationFileAccess::ReadOrCreate}) {
    // The first round leaves a file behind, so it is removed to make the second round start
    // without one.
    std::filesystem::remove(path);
    auto file = *OpenStationFile(path, access);
    EXPECT_EQ(*StationRecordCount(file), 0);
    ASSERT_TRUE(CloseStationFile(file).ok());
    EXPECT_TRUE(testing_support::Exists(path));
    EXPECT_EQ(ReadFile(path).size(), 0u);
  }
}

TEST_F(StationFileTest, OpenFailsWithTheFileNamed) {
  // One path lies in a folder that does not exist, the other is itself a folder; the mode that
  // creates files must not hide either error.
  for (const std::string& bad : {folder / "missing-folder/qth.dat", folder.path()}) {
    const auto file = OpenStationFile(bad, StationFileAccess::ReadOrCreate);
    ASSERT_FALSE(file) << bad << " opened";
    EXPECT_NE(file.error().message().find(bad), std::string::npos) << file.error().message();
  }
}

TEST_F(StationFileTest, WritingRecordOneOfAnEmptyFileGivesExactly246Bytes) {
  auto file = *OpenStationFile(path);
  StationRecord record;
  record.set_field(StationField::CallSign, "OZ1ABC");
  ASSERT_TRUE(WriteStationRecord(file, 1, record).ok());
  ASSERT_TRUE(CloseStationFile(file).ok());
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 246u);
  // The call sign field starts at byte 228 and is filled up with spaces, here checked for the
  // first one after the call.
  EXPECT_EQ(bytes.substr(228, 7), "OZ1ABC ");
}

TEST_F(StationFileTest, RewritingFirstRecordsKeepsTheLaterOnes) {
  // Four records of 246 bytes and a tail of 4 make 988 bytes. Blanking records 1 and 2 may change
  // only the first 492, so an open or write that truncates the file fails here.
  std::string old;
  for (char c : {'a', 'b', 'c', 'd'}) old += std::string(246, c);
  old += "tail";
  WriteFile(path, old);
  auto file = *OpenStationFile(path);
  ASSERT_TRUE(WriteStationRecord(file, 1, StationRecord()).ok());
  ASSERT_TRUE(WriteStationRecord(file, 2, StationRecord()).ok());
  ASSERT_TRUE(CloseStationFile(file).ok());
  EXPECT_EQ(ReadFile(path), std::string(492, ' ') + old.substr(492));
}

TEST_F(StationFileTest, ReadGivesFullWidthFieldsAndReplacesTheWholeRecord) {
  auto file = *OpenStationFile(path);
  StationRecord first;
  // Forty characters are more than the 35 that the fields read below hold, so a value must be cut
  // without spilling into its neighbour; each field gets a letter of its own to show such a spill.
  for (int k = 1; k <= StationFieldCount; ++k) first.set_field(k, std::string(40, static_cast<char>('A' + k)));
  StationRecord second;
  second.set_field(StationField::Name, "Jens");
  ASSERT_TRUE(WriteStationRecord(file, 1, first).ok());
  ASSERT_TRUE(WriteStationRecord(file, 2, second).ok());
  // Record 2 has only a name, so any letter of record 1 in its other fields would be a leftover.
  const StationRecord back = *ReadStationRecord(file, 2);
  EXPECT_EQ(back, second);
  EXPECT_EQ(back.field(StationField::Name), "Jens" + std::string(31, ' '));
  EXPECT_EQ(back.field(StationField::Extra2), std::string(35, ' '));
  EXPECT_EQ(*ReadStationRecord(file, 1), first);
}

TEST_F(StationFileTest, RecordNumbersOutsideTheFileAreRefused) {
  auto file = *OpenStationFile(path);
  ASSERT_TRUE(WriteStationRecord(file, 1, StationRecord()).ok());
  EXPECT_FALSE(ReadStationRecord(file, 0));
  EXPECT_FALSE(ReadStationRecord(file, 2));
  // With one record in the file, number 2 would append; number 3 would leave a gap and is refused
  // without changing the count.
  EXPECT_FALSE(WriteStationRecord(file, 3, StationRecord()));
  EXPECT_EQ(*StationRecordCount(file), 1);
}

// The block-wise paths must give exactly what the record-by-record
// operations give, whatever the file's length.
TEST_F(StationFileTest, ScannerAndAppenderMatchRecordByRecordAccess) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The counts cover an empty file, both sides of 1024 and a longer run.
  for (const std::size_t records : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
    // Adds 0 to 245 extra bytes, never enough for another record.
    std::string bytes(records * 246 + random() % 246, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteFile(path, bytes);
    auto file = *OpenStationFile(path);
    auto scanner = *StationRecordScanner::Start(file);
    std::int32_t n = 0;
    // A null pointer ends the scan; the result around it is dereferenced without a test, as a read
    // error is not expected here.
    while (const char* record = *scanner.Next()) {
      ++n;
      ASSERT_EQ(StationRecord(StationRecordBytes(record, 246)), *ReadStationRecord(file, n));
      ASSERT_EQ(scanner.number(), n);
    }
    EXPECT_EQ(n, static_cast<std::int32_t>(records));

    const std::string copy = folder / "copy.dat";
    // Opening keeps existing contents, so the copy of the previous round has to go first.
    std::filesystem::remove(copy);
    auto out = *OpenStationFile(copy);
    StationRecordAppender appender(out);
    for (std::int32_t k = 1; k <= n; ++k) ASSERT_TRUE(appender.Append(*ReadStationRecord(file, k)).ok());
    // Finish comes after the last Append and before the close, and its result is checked like that
    // of an append.
    ASSERT_TRUE(appender.Finish().ok());
    ASSERT_TRUE(CloseStationFile(out).ok());
    // The copy holds the whole records only; the odd bytes at the end are not carried over.
    EXPECT_EQ(ReadFile(copy), bytes.substr(0, records * 246));
  }
}

}  // namespace
