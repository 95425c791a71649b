/*
 * Checks the text of an APRS reply, the request log and the conversion of locale text to
 * windows-1252. The string builders are compared with literal results, while the log tests append
 * to a file in a temporary folder and read its bytes back. A failed append reports itself by
 * throwing stationdb::FileError. The last log test forks several writers onto one file, so it
 * depends on the parent waiting for them before it reads.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "aprs/aprs_message.h"
#include "os/locale_text.h"
#include "station/request_log.h"
#include "station/text_file.h"
#include "stationdb/file_error.h"
#include "velmo/reply_message.h"
#include "tests/temp_folder.h"

namespace {

using namespace velmo;
using namespace station;
using aprs::PaddedAddressee;

TEST(Reply, AddresseeIsNineCharacters) {
  EXPECT_EQ(PaddedAddressee("OZ1ABC-15"), "OZ1ABC-15");
  EXPECT_EQ(PaddedAddressee("OZ1"), "OZ1      ");
  EXPECT_EQ(PaddedAddressee(""), "         ");
}

TEST(Reply, SendAddressIsExtendedBySlotThree) {
  // An empty extra path leaves the address alone. Anything else is joined on with a comma and not
  // trimmed, so a single space still counts as a path and an empty address gives a leading comma.
  EXPECT_EQ(ExtendedSendAddress("APRS,WIDE2-2", ""), "APRS,WIDE2-2");
  EXPECT_EQ(ExtendedSendAddress("APRS,WIDE2-2", "WIDE1-1"), "APRS,WIDE2-2,WIDE1-1");
  EXPECT_EQ(ExtendedSendAddress("APRS", " "), "APRS, ");
  EXPECT_EQ(ExtendedSendAddress("", "WIDE1-1"), ",WIDE1-1");
}

TEST(Reply, MessageHasTheAprsForm) {
  // The addressee is passed in already padded to nine characters; the number follows the text
  // after an opening brace, even when the text is empty.
  EXPECT_EQ(ReplyMessage("OZ1      ", "OZ7XYZ-Jens-Odense C", 7), ":OZ1      :OZ7XYZ-Jens-Odense C{7");
  EXPECT_EQ(ReplyMessage("OZ1ABC-15", "", 20), ":OZ1ABC-15:{20");
}

TEST(RequestLog, LineLayout) {
  struct Case {
    std::string slot1, reply, line;
  } cases[] = {
      {"OZ1ABC-15", "Antal = 3", "12/16/26-14:41:25 OZ1ABC-15Antal = 3\r\n"},
      {"OZ1", "Not in the list.", "12/16/26-14:41:25 OZ1      Not in the list.\r\n"},
      {"", "OZ7XYZ-Jens-Odense C", "12/16/26-14:41:25          OZ7XYZ-Jens-Odense C\r\n"},
  };
  // The call sign fills a nine-character column with no separator after it, so OZ1ABC-15 runs
  // straight into the reply and an empty call leaves nine spaces.
  for (const auto& c : cases) EXPECT_EQ(RequestLogLine("12/16/26", "14:41:25", c.slot1, c.reply), c.line);
}

TEST(RequestLog, AppendCreatesAndAppends) {
  testing_support::TempFolder folder;
  const std::string log = folder / "qthserv.txt";
  AppendRequestLogLine(log, "one\r\n");
  AppendRequestLogLine(log, "two\r\n");
  EXPECT_EQ(testing_support::ReadFile(log), "one\r\ntwo\r\n");
  EXPECT_EQ(CountLines(log), 2u);
}

TEST(RequestLog, UnwritableLogIsAnErrorNamingIt) {
  testing_support::TempFolder folder;
  try {
    AppendRequestLogLine(folder / "missing/qthserv.txt", "x\r\n");
    // Reached only when the append did not throw.
    ADD_FAILURE();
  } catch (const stationdb::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("missing/qthserv.txt"), std::string::npos);
  }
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
      // A line is 100 equal letters plus CR LF, 102 bytes, with a different letter for each
      // writer.
      const std::string line = std::string(100, static_cast<char>('a' + w)) + "\r\n";
      for (int i = 0; i < kLines; ++i) AppendRequestLogLine(log, line);
      // Leaving with _exit skips the destructors and keeps the child from running the remaining
      // tests.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  const std::string content = testing_support::ReadFile(log);
  // 8 writers times 200 lines times 102 bytes is 163200; a lost or overwritten line makes the file
  // shorter.
  ASSERT_EQ(content.size(), static_cast<std::size_t>(kWriters * kLines * 102));
  for (std::size_t at = 0; at < content.size(); at += 102) {
    // The expected line is built from its own first byte, so writers may come in any order but two
    // letters within one line fail.
    ASSERT_EQ(content.substr(at, 102), std::string(100, content[at]) + "\r\n") << "at byte " << at;
  }
}

}  // namespace

namespace {

// Some literals are split before a "c" because it is a hex digit and would otherwise be read as
// part of the \x escape.
TEST(LogDateAndTime, Windows1252InEveryLocale) {
  const struct {
    std::string text, codeset, log;
  } cases[] = {
      {"16.12.2026 18:13:43", "UTF-8", "16.12.2026 18:13:43"},
      {"\xDB\xB2\xDB\xB6/\xDB\xB1\xDB\xB2/\xDB\xB1\xDB\xB6", "UTF-8", "26/12/16"},  // Persian digits
      {"\xE1\x81\x82\xE1\x81\x80", "UTF-8", "20"},                                 // Myanmar digits
      {"16. d\xC3\xA9" "c. 2026", "UTF-8", "16. d\xE9" "c. 2026"},                 // in windows-1252
      {"2026\xB3\xE2 12\xBF\xF9", "EUC-KR", "2026? 12?"},                           // Korean: no letter for it
      {"16 \xE4\xE9\xF3", "ISO-8859-7", "16 dis"},                                  // Greek, transliterated
      {"16. d\xE9" "c.", "ISO-8859-1", "16. d\xE9" "c."},
  };
  for (const auto& c : cases) EXPECT_EQ(os::LocaleTextToCp1252(c.text, c.codeset), c.log) << c.text;
}

}  // namespace
