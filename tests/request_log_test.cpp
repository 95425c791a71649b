/*
 * Checks the request log from both sides: lines are built, appended to a file in a temporary
 * folder, and taken apart again to recover the reply. Failures come back as results to be tested
 * with ok() rather than as exceptions. The layout built by RequestLogLine is the contract that
 * ReplyTextOfLogLine relies on, so the two must change together.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "station_folder/request_log.h"
#include "station_folder/text_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace station_folder;

TEST(RequestLog, LineLayout) {
  struct Case {
    std::string asking_station, reply, line;
  } cases[] = {
      {"OZ1ABC-15", "Antal = 3", "12/16/26-14:41:25 OZ1ABC-15Antal = 3\r\n"},
      {"OZ1", "Not in the list.", "12/16/26-14:41:25 OZ1      Not in the list.\r\n"},
      {"", "OZ7XYZ-Jens-Odense C", "12/16/26-14:41:25          OZ7XYZ-Jens-Odense C\r\n"},
  };
  // No separator follows the nine-character call column, so a reader has to know its width.
  for (const auto& c : cases) EXPECT_EQ(RequestLogLine("12/16/26", "14:41:25", c.asking_station, c.reply), c.line);
}

TEST(RequestLog, AppendCreatesAndAppends) {
  testing_support::TempFolder folder;
  const std::string log = folder / "qthserv.txt";
  ASSERT_TRUE(AppendRequestLogLine(log, "one\r\n").ok());
  ASSERT_TRUE(AppendRequestLogLine(log, "two\r\n").ok());
  EXPECT_EQ(testing_support::ReadFile(log), "one\r\ntwo\r\n");
  // The count is two because both lines end in CR LF and nothing follows the last one.
  EXPECT_EQ(*CountLines(log), 2u);
}

TEST(RequestLog, UnwritableLogIsAnErrorNamingIt) {
  testing_support::TempFolder folder;
  const auto appended = AppendRequestLogLine(folder / "missing/qthserv.txt", "x\r\n");
  // Stops here on an unexpected success, since error() is read next.
  ASSERT_FALSE(appended.ok());
  EXPECT_NE(appended.error().message().find("missing/qthserv.txt"), std::string::npos);
}

// Lines written by many processes at once land whole.
TEST(RequestLog, ConcurrentAppendsNeverInterleave) {
  testing_support::TempFolder folder;
  const std::string log = folder / "qthserv.txt";
  constexpr int kWriters = 8, kLines = 200;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string line = std::string(100, static_cast<char>('a' + w)) + "\r\n";
      // The child drops the result; a failed append shows up in the parent as a wrong file size.
      for (int i = 0; i < kLines; ++i) (void)AppendRequestLogLine(log, line);
      // Without this the child would go on through the parent's code and the tests after it.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  const std::string content = testing_support::ReadFile(log);
  ASSERT_EQ(content.size(), static_cast<std::size_t>(kWriters * kLines * 102));
  for (std::size_t at = 0; at < content.size(); at += 102) {
    // Lines are cut at multiples of 102 bytes, so one torn write also shifts the check of what
    // follows.
    ASSERT_EQ(content.substr(at, 102), std::string(100, content[at]) + "\r\n") << "at byte " << at;
  }
}

// The page shows velmo's answer from the log: what the writer put together
// is what the reader takes apart, whatever the locale's date looks like.
TEST(RequestLog, ReadBackAsWritten) {
  // The dates differ in length and one contains spaces, so neither a fixed offset nor the first
  // space finds the call column.
  const struct {
    std::string date, asking_station, reply;
  } cases[] = {{"16.12.2026", "OZ1ABC-15", "Antal = 3"},
               {"16. d\xE9" "c. 2026", "OZ1", "Not in the list."},
               {"12/16/26", "OZ1", " two  spaces "},
               {"12/16/26", "OZ1ABC-7", ""}};
  for (const auto& c : cases) {
    const std::string line = RequestLogLine(c.date, "14:41:25", c.asking_station, c.reply);
    // An empty reply must still count as found and equal "", unlike a line of another asker, which
    // tests as false.
    EXPECT_EQ(ReplyTextOfLogLine(line, c.asking_station), c.reply) << line;
    EXPECT_FALSE(ReplyTextOfLogLine(line, "OZ9ZZ")) << "another asker's line";
  }
  // Padded to nine, OZ1ABC-1 differs from the column holding OZ1ABC, although the two calls share
  // their first six characters.
  EXPECT_FALSE(ReplyTextOfLogLine("12/16/26-14:41:25 OZ1ABC   x", "OZ1ABC-1"));
}

}  // namespace
