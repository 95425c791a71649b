// The request log kept for a number of days: old lines removed, the file
// replaced whole, the number removed kept so that the owner's count still
// counts every request answered, also when a removal is cut off.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "os/locale_text.h"
#include "station_folder/request_log.h"
#include "station_folder/request_log_retention.h"
#include "station_folder/text_file.h"
#include "tests/temp_folder.h"
#include "velmo/lookup.h"

namespace {

using namespace std::chrono_literals;
using namespace station_folder;
using Clock = std::chrono::system_clock;

// A log line written `age` ago, as velmo writes it in this locale.
std::string LineOf(Clock::time_point now, Clock::duration age, const std::string& who) {
  const auto at = now - age;
  return RequestLogLine(os::LocalTimeText("%x", at), os::LocalTimeText("%X", at), who, "Not in the list.");
}

class RequestLogRetentionTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_;
  const std::string log_ = folder_ / "qthserv.txt";
  const std::string removed_ = folder_ / "qthserv-removed.txt";
  const Clock::time_point now_ = Clock::now();
  const Clock::time_point cutoff_ = os::LocalMidnight(now_) - 30 * 24h;
};

TEST_F(RequestLogRetentionTest, LinesOlderThanTheCutoffGoAndAreStillCounted) {
  const std::string kept = LineOf(now_, 29 * 24h, "OZ3GHI") + "a line whose date nobody can read\r\n" +
                           LineOf(now_, 0h, "OZ4JKL");
  testing_support::WriteFile(log_, LineOf(now_, 400 * 24h, "OZ1ABC") + LineOf(now_, 32 * 24h, "OZ2DEF") + kept);
  const auto pruned = PruneRequestLog(log_, removed_, os::LogLineDay, cutoff_);
  ASSERT_TRUE(pruned) << pruned.error().message();
  EXPECT_EQ(pruned->removed, 2u);
  EXPECT_EQ(pruned->kept, 3u);
  EXPECT_EQ(testing_support::ReadFile(log_), kept) << "the rest, in order, byte for byte";
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 2u);

  // The next day: nothing more is due, nothing is written.
  EXPECT_EQ(PruneRequestLog(log_, removed_, os::LogLineDay, cutoff_)->removed, 0u);
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 2u);
  // Later, the rest too: the totals add up.
  ASSERT_TRUE(AppendRequestLogLine(log_, LineOf(now_, 0h, "OZ5MNO")).ok());
  EXPECT_EQ(PruneRequestLog(log_, removed_, os::LogLineDay, os::LocalMidnight(now_))->removed, 1u);
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 3u);
  EXPECT_EQ(*RemovedLogLines(removed_, log_) + *CountLines(log_), 6u) << "every line ever written counted once";
}

// A removal cut off after the total was written and before the new log took
// the old one's place: the old log stands, and so does the old total.
TEST_F(RequestLogRetentionTest, ARemovalCutOffBeforeTheLogIsReplacedCountsNothingTwice) {
  testing_support::WriteFile(log_, LineOf(now_, 40 * 24h, "OZ1ABC") + LineOf(now_, 1h, "OZ2DEF"));
  struct stat st {};
  ASSERT_EQ(::stat(log_.c_str(), &st), 0);
  // Written as the removal writes it, for a new log that never took its place.
  testing_support::WriteFile(removed_, "7 " + std::to_string(st.st_ino + 1000) + " 5\n");
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 5u);
  ASSERT_TRUE(PruneRequestLog(log_, removed_, os::LogLineDay, cutoff_));
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 6u);
  EXPECT_EQ(*CountLines(log_), 1u);
}

TEST_F(RequestLogRetentionTest, AMissingLogIsNothingToDoAndABrokenCountIsNamed) {
  EXPECT_EQ(PruneRequestLog(log_, removed_, os::LogLineDay, cutoff_)->removed, 0u);
  EXPECT_FALSE(testing_support::Exists(log_)) << "not created";
  EXPECT_EQ(*RemovedLogLines(removed_, log_), 0u);
  testing_support::WriteFile(removed_, "many\n");
  const auto count = RemovedLogLines(removed_, log_);
  ASSERT_FALSE(count);
  EXPECT_NE(count.error().message().find("qthserv-removed.txt"), std::string::npos);
}

// The owner's count: the lines in the log and those removed from it.
TEST_F(RequestLogRetentionTest, TheOwnersCountCountsWhatWasRemoved) {
  testing_support::WriteFile(log_, LineOf(now_, 40 * 24h, "OZ1ABC") + LineOf(now_, 41 * 24h, "OZ1ABC") +
                                       LineOf(now_, 1h, "OZ2DEF"));
  ASSERT_TRUE(PruneRequestLog(log_, removed_, os::LogLineDay, cutoff_));
  velmo::LookupInput input{"antal", "OZ1OWN", "OZ1OWN", "", folder_ / "qth.dat", log_};
  input.log_removed_path = removed_;
  const auto outcome = velmo::FindAnswer(input);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->reply_text, "Antal = 3");
}

}  // namespace
