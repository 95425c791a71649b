// The station folder's files velmod keeps beside the callbook and the
// request log, whole, in simulated time: the log kept VELMOD_LOG_DAYS
// days, and what the callbook was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "os/locale_text.h"
#include "station_folder/request_log.h"
#include "station_folder/request_log_retention.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/page/status_page.h"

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
                      fresh + "\",\"stale\":false,\"fix\":null,\"url\":null"),
            std::string::npos);
  // A source that names no address: the fix is to give it one.
  EXPECT_NE(velmod::StatusHtml(snapshot, time_text)
                .find("older than 60 days: give its line in the sources file the address it is published at "
                      "(fcc-uls https://... /var/lib/velmo/l_amat)"),
            std::string::npos);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find(
                "velmod_callbook_source_stations{kind=\"fcc-uls\",path=\"/var/lib/velmo/l_amat\"} 1200000\n"),
            std::string::npos);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find("velmod_callbook_sources_stale 1\n"), std::string::npos);
}

// The last run of the callbook's sources (qth.dat.run, kept by ordwin
// --sources) on the page, in /status.json and /metrics, and in the log
// once: a failed run and the source whose fetch failed, with what failed
// and that the old file is kept; its date and the next run; a run that
// never ended, and a weekly run that is overdue, with their fix.
TEST_F(VelmodDaemonTest, TheLastRunOfTheCallbooksSourcesIsShown) {
  const auto seconds = [&](std::chrono::hours ago) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                              (env_.WallNow() - ago).time_since_epoch()).count());
  };
  const std::string url = "https://data.example/l_amat.zip";
  WriteFile(fixture_.station.stations() + ".sources", "fcc-uls\t/var/lib/velmo/callbook/l_amat.zip\t750000\t2026-01-04\n");
  WriteFile(fixture_.station.stations() + ".run",
            "started\t" + seconds(2h) + "\nended\t" + seconds(1h) + "\nresult\tcompiled\nsaid\t750000 stations from 1 "
            "source\nsource\tfcc-uls\t/var/lib/velmo/callbook/l_amat.zip\t" + url + "\t" + seconds(2h) +
            "\tfailed\tcut short: 100 of 200 bytes came\t\t\t2026-01-04\t750000\n");
  StartDaemon();
  EXPECT_EQ(Logged("the callbook's source fcc-uls " + url + ": its fetch failed: cut short: 100 of 200 bytes came; "
                   "its old file /var/lib/velmo/callbook/l_amat.zip is kept"),
            1);
  const auto time_text = [](velmod::WallTime) { return std::string("T"); };
  auto snapshot = daemon_->Snapshot();
  ASSERT_TRUE(snapshot.callbook.run.recorded);
  ASSERT_EQ(snapshot.callbook.sources.size(), 1u);
  EXPECT_TRUE(snapshot.callbook.sources[0].failed());
  const auto html = velmod::StatusHtml(snapshot, time_text);
  EXPECT_NE(html.find("The last run of its sources (velmo-callbook): <span class=\"t\">T, 1 h ago</span>, compiled: "
                      "750000 stations from 1 source. The next, weekly: about <span class=\"t\">T</span>."),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td><span class=\"t\">T, 2 h ago</span>: failed: cut short: 100 of 200 bytes came; the old file "
                      "is kept</td>"),
            std::string::npos);
  // On top of the page too, with what to do.
  const auto has = [](const velmod::StatusSnapshot& s, const std::string& kind) {
    return std::any_of(s.problems.begin(), s.problems.end(), [&](const velmod::Problem& p) { return p.kind == kind; });
  };
  EXPECT_TRUE(has(snapshot, "callbook_source_failed"));
  EXPECT_FALSE(has(snapshot, "callbook_run_failed")) << "the run itself compiled";
  EXPECT_NE(velmod::StatusJson(snapshot, time_text).find("\"fetch\":\"failed\",\"fetch_said\":\"cut short"),
            std::string::npos);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find("velmod_callbook_sources_fetch_failed 1\n"), std::string::npos);

  // A run that failed, said once; then one that never ended.
  WriteFile(fixture_.station.stations() + ".run", "started\t" + seconds(1h) + "\nended\t" + seconds(1h) +
                                                     "\nresult\tfailed\nsaid\tl_amat.zip: holds no HD.dat\n");
  Run(2s);
  EXPECT_EQ(Logged("the last run of the callbook's sources failed: l_amat.zip: holds no HD.dat; the callbook as it "
                   "was is kept"),
            1);
  Run(5s);
  EXPECT_EQ(Logged("the last run of the callbook's sources failed"), 1) << "said once";
  EXPECT_NE(velmod::StatusHtml(daemon_->Snapshot(), time_text)
                .find("T, 1 h ago</span>, failed: l_amat.zip: holds no HD.dat; the callbook as it was is kept"),
            std::string::npos);
  EXPECT_TRUE(has(daemon_->Snapshot(), "callbook_run_failed"));
  EXPECT_FALSE(has(daemon_->Snapshot(), "callbook_source_failed")) << "this run fetched nothing";
  EXPECT_NE(velmod::StatusMetrics(daemon_->Snapshot()).find("velmod_callbook_last_run_failed 1\n"), std::string::npos);
  WriteFile(fixture_.station.stations() + ".run", "started\t" + seconds(24h * 9) + "\nresult\trunning\n");
  Run(2s);
  snapshot = daemon_->Snapshot();
  EXPECT_TRUE(snapshot.callbook.run.stopped);
  EXPECT_TRUE(snapshot.callbook.run.overdue);
  const auto stopped = velmod::StatusHtml(snapshot, time_text);
  EXPECT_NE(stopped.find("started <span class=\"t\">T, 9 days ago</span> and never ended"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("is its timer on? sudo systemctl enable --now velmo-callbook.timer"), std::string::npos);
  EXPECT_TRUE(has(snapshot, "callbook_run_failed"));
  EXPECT_TRUE(has(snapshot, "callbook_run_overdue"));
}

}  // namespace
