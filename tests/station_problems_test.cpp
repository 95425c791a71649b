// What needs the operator in the callbook's run and sources, in the
// operator's lists and in the radio's queue: each problem with its kind,
// what it is about and what to do, and none while all is well.
#include <gtest/gtest.h>

#include <string>

#include "velmod/page/dropped_frames.h"
#include "velmod/page/status_board.h"
#include "velmod/page/status_problems.h"

namespace {

using namespace velmod;
using std::chrono::minutes;

// 2026-12-16 00:00 UTC.
const WallTime kDay2 = WallTime(std::chrono::seconds(1797379200));

CallbookSource Fetched(std::string fetch, std::string download, std::string said) {
  CallbookSource source;
  source.kind = "fcc-uls", source.path = "l_amat.zip", source.stations = 9, source.date = "2026-12-10";
  source.url = "https://data.fcc.gov/download/pub/uls/complete/l_amat.zip";
  source.fetched = kDay2;
  source.fetch = std::move(fetch), source.download = std::move(download);
  (source.fetch == "failed" ? source.fetch_said : source.download_said) = std::move(said);
  return source;
}

// The weekly run failed, never ended or is overdue; a source's fetch
// failed or its download did not pass the check: each said, the old kept.
TEST(CallbookProblems, TheRunAndEachSourceThatFailed) {
  const struct {
    const char* what;
    CallbookRunView run;
    CallbookSource source;
    std::vector<std::string> kinds;
    std::string said, todo;
  } cases[] = {
      {"all well", {true, kDay2, kDay2, true, true, "compiled 9 stations"}, Fetched("downloaded", "taken", ""), {}, "",
       ""},
      {"the run failed", {true, kDay2, kDay2, true, false, "l_amat.zip: not a zip file"},
       Fetched("unchanged", "", ""), {"callbook_run_failed"}, "failed: l_amat.zip: not a zip file",
       "journalctl -u velmo-callbook"},
      {"the run never ended", {true, kDay2, {}, false, false, "", {}, false, true}, Fetched("unchanged", "", ""),
       {"callbook_run_failed"}, "never ended", "stopped or killed"},
      {"the weekly timer off", {true, kDay2, kDay2, true, true, "compiled", kDay2, true}, Fetched("unchanged", "", ""),
       {"callbook_run_overdue"}, "overdue", "enable --now velmo-callbook.timer"},
      {"a fetch failed", {true, kDay2, kDay2, true, true, "compiled"},
       Fetched("failed", "", "Could not resolve host: data.fcc.gov"), {"callbook_source_failed"},
       "could not be fetched: Could not resolve host: data.fcc.gov; its old file l_amat.zip is kept", "network"},
      {"a download refused", {true, kDay2, kDay2, true, true, "compiled"},
       Fetched("downloaded", "refused", "far fewer stations than before"), {"callbook_source_failed"},
       "not taken: far fewer stations than before", "did not pass the check"},
  };
  for (const auto& c : cases) {
    CallbookView book;
    book.exists = true, book.entries = 9;
    book.run = c.run;
    book.sources = {c.source};
    const auto problems = CallbookProblems(book);
    std::vector<std::string> kinds;
    for (const auto& p : problems) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, c.kinds) << c.what;
    if (problems.empty()) continue;
    EXPECT_NE(problems[0].what.find(c.said), std::string::npos) << c.what << ": " << problems[0].what;
    EXPECT_NE(problems[0].todo.find(c.todo), std::string::npos) << c.what << ": " << problems[0].todo;
    EXPECT_NE(problems[0].since, WallTime{}) << c.what << ": since when the run or the fetch says";
  }
}

// A stale source says what brings it up to date, as the callbook knows it.
TEST(CallbookProblems, AStaleSourceSaysWhatBringsItUpToDate) {
  CallbookView book;
  book.exists = true, book.entries = 9;
  CallbookSource source = Fetched("unchanged", "", "");
  source.stale = true;
  source.fix = "fetched, but not changed by its publisher since: is it still where it is published?";
  book.sources = {source};
  const auto problems = CallbookProblems(book);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, "callbook_stale");
  EXPECT_EQ(problems[0].todo.rfind("Fetched, but not changed by its publisher since", 0), 0u) << problems[0].todo;
  EXPECT_NE(problems[0].todo.find("VELMOD_CALLBOOK_MAX_AGE_DAYS"), std::string::npos);
}

// A list that cannot be read takes no question: on top, before a link down;
// its lines that are no entry after everything else, each by its number.
TEST(ListProblems, AListThatCannotBeReadAndItsLinesThatAreNoEntry) {
  EXPECT_TRUE(ListProblems(OperatorList::Privacy, "rcommand/privacy.txt", "", {}).empty());
  const auto privacy = ListProblems(OperatorList::Privacy, "rcommand/privacy.txt",
                                    "rcommand/privacy.txt: larger than 4 MiB",
                                    {"rcommand/privacy.txt line 3: \"W1QTH hid\": ..."});
  ASSERT_EQ(privacy.size(), 2u);
  EXPECT_EQ(privacy[0].kind, "list_unreadable");
  EXPECT_EQ(privacy[0].what, "rcommand/privacy.txt: larger than 4 MiB: no question is taken (nor acknowledged) meanwhile");
  EXPECT_NE(privacy[0].todo.find("smaller than 4 MiB"), std::string::npos) << privacy[0].todo;
  EXPECT_EQ(privacy[1].kind, "list_line_no_entry");
  EXPECT_EQ(privacy[1].about, "rcommand/privacy.txt line 3");
  EXPECT_NE(privacy[1].todo.find("\"CALL hide\" or \"CALL town\""), std::string::npos);
  const auto blocked = ListProblems(OperatorList::Blocked, "rcommand/blocked.txt", "Permission denied", {});
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_NE(blocked[0].todo.find("smaller than 1 MiB"), std::string::npos) << blocked[0].todo;

  Problems all;
  all.Set("links", {{"link_down", "engine", "engine is down", "start it"}}, kDay2);
  all.Set("rcommand/privacy.txt", privacy, kDay2);
  const auto list = all.List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, "list_unreadable") << "it stops the station";
  EXPECT_EQ(list[2].kind, "list_line_no_entry");
}

// One burst of drops drains by itself; drops that go on for minutes are a
// problem since the first, gone after a quiet while.
TEST(DroppedFramesWatch, OnlyDropsThatLastAreAProblem) {
  DroppedFramesWatch watch;
  EXPECT_TRUE(watch.Seen(0, kDay2).empty());
  EXPECT_TRUE(watch.Seen(40, kDay2 + minutes(1)).empty()) << "a burst";
  EXPECT_TRUE(watch.Seen(40, kDay2 + minutes(8)).empty()) << "drained";
  EXPECT_TRUE(watch.Seen(45, kDay2 + minutes(20)).empty()) << "after a quiet while: anew";
  EXPECT_TRUE(watch.Seen(50, kDay2 + minutes(24)).empty());
  auto problems = watch.Seen(57, kDay2 + minutes(26));
  ASSERT_EQ(problems.size(), 1u) << "dropped for 6 minutes";
  EXPECT_EQ(problems[0].kind, "radio_frames_dropped");
  EXPECT_EQ(problems[0].since, kDay2 + minutes(20));
  EXPECT_NE(problems[0].what.find("17 in the last 6 min"), std::string::npos) << problems[0].what;
  EXPECT_NE(problems[0].todo.find("VELMOD_RADIO_FRAMES_PER_MINUTE"), std::string::npos);
  EXPECT_EQ(watch.Seen(57, kDay2 + minutes(35)).size(), 1u) << "still within the quiet while";
  EXPECT_TRUE(watch.Seen(57, kDay2 + minutes(36)).empty()) << "quiet for 10 minutes";
  EXPECT_TRUE(watch.Seen(3, kDay2 + minutes(37)).empty()) << "counted anew";
}

}  // namespace
