/*
 * Changes a file after a LineReader has opened it and before the first line is read, then expects
 * CheckUnchanged to fail and name the file. Growing and shrinking are tried in turn, and a file
 * left alone must pass.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "ordwin/line_reader.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

// A list that grows or shrinks while it is read is noticed, so that no
// station file is made from part of it.
TEST(LineReader, AListThatChangesWhileItIsReadIsNoticed) {
  TempFolder folder;
  const std::string list = folder / "stations.txt";
  const auto keep = [](std::size_t) { return std::size_t{200}; };
  for (const bool grow : {true, false}) {
    // Written anew each round, because the round before changed it.
    WriteFile(list, std::string(3 * ordwin::LineReader::BlockBytes, 'a') + "\nlast\n");
    auto reader = *ordwin::LineReader::Open(list, keep);
    std::string_view line;
    if (grow) {
      // The temporary stream closes at the end of this statement, so the new bytes are in the file
      // before reading starts.
      std::ofstream(list, std::ios::app) << "added while read\n";
    } else {
      // Leaves one block of the three, so the file now ends inside its first line.
      ASSERT_EQ(::truncate(list.c_str(), ordwin::LineReader::BlockBytes), 0);
    }
    // Reads to the end first, since the check is about the whole reading.
    while (*reader->Next(&line)) {
    }
    const auto unchanged = reader->CheckUnchanged();
    ASSERT_FALSE(unchanged) << (grow ? "grown" : "shrunk");
    EXPECT_NE(unchanged.error().message().find(list + ": changed while it was read"), std::string::npos)
        << unchanged.error().message();
  }
  WriteFile(list, "one\ntwo\n");
  auto reader = *ordwin::LineReader::Open(list, keep);
  std::string_view line;
  while (*reader->Next(&line)) {
  }
  EXPECT_TRUE(reader->CheckUnchanged().ok()) << "a list left alone";
}

}  // namespace
