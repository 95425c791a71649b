// The station folder's files velmod keeps beside the callbook and the
// request log, whole, in simulated time: the log kept VELMOD_LOG_DAYS
// days, and what the callbook was made from.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "os/locale_text.h"
#include "station_folder/request_log.h"
#include "station_folder/request_log_retention.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/status_page.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// VELMOD_LOG_DAYS: the request log's lines older than that are removed at
// the start (and daily after), said once, and the owner's count still
// counts them; unset, the log is kept whole.
TEST_F(VelmodDaemonTest, TheRequestLogKeepsTheDaysItIsSetTo) {
  const auto line = [&](std::chrono::hours age) {
    const auto at = env_.WallNow() - age;
    return station_folder::RequestLogLine(os::LocalTimeText("%x", at), os::LocalTimeText("%X", at), "OZ1ABC",
                                          "Not in the list.");
  };
  const std::string today = line(0h);
  WriteFile(fixture_.station.log(), line(24h * 400) + line(24h * 45) + today);
  options_.log_days = 30;
  StartDaemon();
  Run(2s);
  EXPECT_EQ(ReadFile(fixture_.station.log()), today);
  EXPECT_EQ(Logged("2 lines older than 30 days removed (VELMOD_LOG_DAYS), 1 kept"), 1);
  EXPECT_EQ(*station_folder::RemovedLogLines(fixture_.station.log_removed(), fixture_.station.log()), 2u);
  Run(10s);
  EXPECT_EQ(Logged("older than 30 days removed"), 1) << "at most once a day";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// What ordwin --sources kept beside the callbook is said when velmod reads
// the callbook, and shown: a source past VELMOD_CALLBOOK_MAX_AGE_DAYS as a
// warning, on the page, in /status.json and in /metrics.
TEST_F(VelmodDaemonTest, TheCallbooksSourcesAreSaidAndAnOldOneIsAWarning) {
  const auto day = [&](std::chrono::days ago) {
    const std::time_t t = std::chrono::system_clock::to_time_t(env_.WallNow() - ago);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return std::string(text);
  };
  const std::string old = day(std::chrono::days(90)), fresh = day(std::chrono::days(3));
  WriteFile(fixture_.station.stations() + ".sources",
            "list\t/etc/velmo/club.txt\t3\t" + fresh + "\nfcc-uls\t/var/lib/velmo/l_amat\t1200000\t" + old + "\n");
  StartDaemon();
  EXPECT_EQ(Logged("made from list /etc/velmo/club.txt (3 stations, of " + fresh +
                   "), fcc-uls /var/lib/velmo/l_amat (1200000 stations, of " + old + ", older than 60 days)"),
            1);
  const auto snapshot = daemon_->Snapshot();
  ASSERT_EQ(snapshot.callbook.sources.size(), 2u);
  EXPECT_FALSE(snapshot.callbook.sources[0].stale);
  EXPECT_TRUE(snapshot.callbook.sources[1].stale);
  const auto time_text = [](velmod::WallTime) { return std::string("T"); };
  EXPECT_NE(velmod::StatusJson(snapshot, time_text)
                .find("\"sources\":[{\"kind\":\"list\",\"path\":\"/etc/velmo/club.txt\",\"stations\":3,\"date\":\"" +
                      fresh + "\",\"stale\":false},{\"kind\":\"fcc-uls\""),
            std::string::npos);
  EXPECT_NE(velmod::StatusHtml(snapshot, time_text).find("older than 60 days: compile it anew"), std::string::npos);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find(
                "velmod_callbook_source_stations{kind=\"fcc-uls\",path=\"/var/lib/velmo/l_amat\"} 1200000\n"),
            std::string::npos);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find("velmod_callbook_sources_stale 1\n"), std::string::npos);
}

}  // namespace
