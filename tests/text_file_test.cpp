/*
 * Checks ReadFirstLines and CountLines on small files in a TempFolder. ReadFirstLines reports
 * failure as an empty result, which differs from a file with no lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "station_folder/text_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace station_folder;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(TextFile, LinesPastTheLimitAreRefused) {
  TempFolder folder;
  const std::string path = folder / "long.txt";
  // Exactly at the limit: the CR LF is not counted, and the last line needs no line end.
  WriteFile(path, std::string(MaxTextLineBytes, 'x') + "\r\n" + std::string(MaxTextLineBytes, 'y'));
  EXPECT_EQ(ReadFirstLines(path, 2)->at(1).size(), MaxTextLineBytes);
  WriteFile(path, "ok\n" + std::string(MaxTextLineBytes + 1, 'x') + "\n");
  // One long line refuses the whole read, the good "ok" before it included.
  EXPECT_FALSE(ReadFirstLines(path, 2));
  EXPECT_EQ(ReadFirstLines(path, 1)->size(), 1u) << "lines past those read are never looked at";
}

TEST(TextFile, DirectoryInPlaceOfAFileIsAnError) {
  TempFolder folder;
  EXPECT_FALSE(ReadFirstLines(folder.path(), 3));
}

TEST(CountLines, CountsEveryLine) {
  TempFolder folder;
  const std::string log = folder / "qthserv.txt";
  EXPECT_EQ(*CountLines(log), 0u);
  EXPECT_FALSE(testing_support::Exists(log)) << "a missing log is not created by counting";
  struct Case {
    std::string content;
    std::size_t lines;
  } cases[] = {{"", 0}, {"a\r\n", 1}, {"a\r\nb", 2}, {"\r\n\r\n", 2}, {"a\nb\n", 2}, {"a", 1}, {"\r\n", 1}};
  for (const auto& c : cases) {
    testing_support::WriteFile(log, c.content);
    EXPECT_EQ(*CountLines(log), c.lines) << c.content;
  }
}

}  // namespace
