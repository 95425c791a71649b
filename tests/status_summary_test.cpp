// The status page's summary: the station's state in one line and what
// needs the operator, each problem with since when and what to do, the
// same in /status.json and /metrics.
#include <gtest/gtest.h>

#include <string>

#include "velmod/page/status_board.h"
#include "velmod/page/status_page.h"
#include "velmod/page/status_problems.h"

namespace {

using namespace velmod;
using std::chrono::minutes;

// 2026-12-16 00:00 UTC.
const WallTime kDay2 = WallTime(std::chrono::seconds(1797379200));

// The tests hand this to StatusHtml and StatusJson as their time formatter. It writes the seconds
// since the epoch, kDay2 becoming "T1797379200", so expected text does not depend on a time zone
// or date format.
std::string TimeOf(WallTime at) { return "T" + std::to_string(std::chrono::system_clock::to_time_t(at)); }

// The defaults describe a radio link carried by the AGW engine, so a case spells out only what
// differs from that. The address is the same for every link, and no expectation here looks at it.
LinkView Link(std::string name, bool up, std::string problem, bool radio = true, std::string kind = "AGW engine") {
  LinkView link;
  link.name = std::move(name);
  link.up = up;
  link.problem = std::move(problem);
  link.radio = radio;
  link.kind = std::move(kind);
  link.where = "127.0.0.1:8000";
  return link;
}

// A problem told again keeps the time it began, whatever its words now;
// a source's new list replaces its old one, and an empty one clears it.
TEST(Problems, EachSourceTellsAllItSeesAndAProblemKeepsItsStart) {
  Problems problems;
  problems.Set("links", {{"link_down", "engine", "engine is down: refused", "start it"}}, kDay2);
  problems.Set("callbook", {{"callbook_stale", "l_amat", "old", "fetch it"}}, kDay2 + minutes(1));
  // Same source, same kind and same "engine" as the first call, with only the words changed five
  // minutes later. The start must therefore stay kDay2 and not move to this call's time.
  problems.Set("links", {{"link_down", "engine", "engine is down: link lost", "start it"}}, kDay2 + minutes(5));
  auto list = problems.List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].what, "engine is down: link lost") << "the words as told last";
  EXPECT_EQ(list[0].since, kDay2) << "since it began";
  EXPECT_EQ(list[1].kind, "callbook_stale") << "a link down first";
  problems.Set("links", {{"link_down", "APRS-IS", "APRS-IS is down", "check"}}, kDay2 + minutes(6));
  list = problems.List();
  ASSERT_EQ(list.size(), 2u);
  // This also pins the order: the APRS-IS link began at minute 6 and the callbook problem at
  // minute 1, yet the link is still first. The list is thus not sorted by start time alone.
  EXPECT_EQ(list[0].since, kDay2 + minutes(6)) << "another link: a problem of its own";
  // Each source has to be cleared under its own name, as an empty list for "links" says nothing
  // about "callbook".
  problems.Set("links", {}, kDay2 + minutes(7));
  problems.Set("callbook", {}, kDay2 + minutes(7));
  EXPECT_TRUE(problems.List().empty());
}

// Only a link that should stand and does not is a problem, and what to do
// depends on what carries it.
TEST(Problems, ALinkDownSaysWhatToDoForItsKind) {
  const struct {
    LinkView link;
    std::string todo;  // empty: no problem
  } cases[] = {
      {Link("engine", false, "engine not reachable (refused)"), "Dire Wolf runs"},
      {Link("engine", false, "off (VELMOD_ENGINE=off)"), ""},
      {Link("engine", false, "not connected yet"), ""},
      {Link("engine", true, ""), ""},
      {Link("TNC", false, "TNC not reachable (No such file)", true, "KISS serial"), "plugged in"},
      {Link("TNC 2", false, "link lost (closed)", true, "KISS over TCP"), "takes KISS there"},
      {Link("APRS-IS", false, "login unverified: nothing is sent to APRS-IS", false, ""), "VELMOD_APRSIS_PASSCODE"},
      {Link("APRS-IS", false, "APRS-IS not reachable (timed out)", false, ""), "network"},
      {Link("APRS-IS", false, "waiting for the server's answer to the login", false, ""), ""},
  };
  for (const auto& c : cases) {
    const auto problems = LinkProblems({c.link});
    if (c.todo.empty()) {
      EXPECT_TRUE(problems.empty()) << c.link.problem;
      // An expected empty list ends the case here, because the checks below index problems[0].
      continue;
    }
    // ASSERT rather than EXPECT: with no problem in the list, the lines below would read past its
    // end. A failure here leaves the test, so later cases do not run.
    ASSERT_EQ(problems.size(), 1u) << c.link.problem;
    EXPECT_EQ(problems[0].kind, "link_down");
    EXPECT_EQ(problems[0].what, c.link.name + " is down: " + c.link.problem);
    // Only a telling fragment of the advice is looked for, so the rest of the sentence can be
    // reworded without touching the table.
    EXPECT_NE(problems[0].todo.find(c.todo), std::string::npos) << problems[0].todo;
  }
}

TEST(Problems, ACallbookVelmoCannotAnswerFromAndEachStaleSource) {
  CallbookView book;
  // The book must exist and hold entries, or the answer would be callbook_failed, as in the loop
  // below, and not a stale source.
  book.exists = true;
  book.entries = 10;
  const auto source = [](std::string kind, std::string path, std::uint64_t stations, std::string date, bool stale) {
    CallbookSource s;
    s.kind = std::move(kind), s.path = std::move(path), s.stations = stations, s.date = std::move(date), s.stale = stale;
    return s;
  };
  // One fresh and one stale source: exactly one problem may come back, naming the second. The
  // stale flag is set by hand, and the date is there to be quoted in the words.
  book.sources = {source("list", "club.txt", 10, "2026-12-01", false), source("fcc-uls", "l_amat.zip", 9, "2026-01-02", true)};
  auto problems = CallbookProblems(book);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, "callbook_stale");
  EXPECT_NE(problems[0].what.find("fcc-uls l_amat.zip is from 2026-01-02, older than 60 days"), std::string::npos);
  EXPECT_NE(problems[0].todo.find("velmo-callbook"), std::string::npos);
  // The three tuples must deduce to the same type for this list to compile, so the entry counts
  // are all plain int and are cast when stored.
  for (const auto& [exists, entries, problem, said] :
       {std::tuple{false, 0, "", "missing"}, std::tuple{true, 0, "", "empty"},
        std::tuple{true, 10, "rcommand/qth.dat cannot be read by velmod's user", "cannot be read"}}) {
    // A new view for each case, with no sources, so no stale source can add a second problem to
    // the one expected.
    CallbookView broken;
    broken.exists = exists;
    broken.entries = static_cast<std::uint64_t>(entries);
    // In the third case the book exists and has 10 entries, so this text alone makes it fail.
    broken.problem = problem;
    problems = CallbookProblems(broken);
    ASSERT_EQ(problems.size(), 1u) << said;
    EXPECT_EQ(problems[0].kind, "callbook_failed");
    EXPECT_NE(problems[0].what.find(said), std::string::npos) << problems[0].what;
  }
}

// The state line: answering, and on which links; or not, and why.
TEST(StatusSummary, TheStateSaysWhetherTheStationAnswersAndWhy) {
  const struct {
    std::vector<LinkView> links;
    std::string not_taking;
    bool answering;
    std::string text;
  } cases[] = {
      {{Link("engine", true, "")}, "", true, "Answering questions on engine"},
      {{Link("engine", true, ""), Link("APRS-IS", false, "refused", false)}, "", true,
       "Answering questions on engine; not on APRS-IS (down)"},
      {{Link("engine", false, "refused"), Link("TNC", false, "gone")}, "", false,
       "Not answering: no link is up (engine and TNC down), so no question is heard"},
      {{Link("engine", true, "")}, "the settings are not valid: line 1", false,
       "Not answering: no question is taken: the settings are not valid: line 1"},
      {{Link("engine", false, "off (VELMOD_ENGINE=off)"), Link("APRS-IS", true, "", false)}, "", true,
       "Answering questions on APRS-IS"},
  };
  for (const auto& c : cases) {
    StatusSnapshot s;
    s.links = c.links;
    s.not_taking = c.not_taking;
    const auto state = StateOf(s);
    EXPECT_EQ(state.answering, c.answering) << c.text;
    // The text has no full stop at its end. The page adds one, while the JSON gives the text as it
    // is, as the next test shows.
    EXPECT_EQ(state.text, c.text);
    // The newlines on both sides make this match a whole metric line, so a longer value or a
    // mention within other text does not pass.
    EXPECT_NE(StatusMetrics(s).find("\nvelmod_answering " + std::string(c.answering ? "1" : "0") + "\n"),
              std::string::npos);
  }
}

// On top of the page: nothing but the state while all is well; else each
// problem, since when and how long ago, and what to do. A problem's words
// may hold a list's line, someone else's text: escaped.
TEST(StatusSummary, EveryProblemWithSinceWhenAndWhatToDo) {
  StatusBoard board;
  board.SetLinks({Link("engine", true, "")});
  auto html = StatusHtml(board.Snapshot(kDay2, kDay2), TimeOf);
  EXPECT_NE(html.find("<p id=\"state\" class=\"up\">Answering questions on engine.</p>"), std::string::npos);
  EXPECT_EQ(html.find("id=\"problems\""), std::string::npos) << "nothing there when all is well";
  const auto json_well = StatusJson(board.Snapshot(kDay2, kDay2), TimeOf);
  EXPECT_NE(json_well.find("\"answering_questions\":true,\"state\":\"Answering questions on engine\",\"problems\":[]"),
            std::string::npos);

  // Problems are given to the board apart from its links: SetLinks above still says engine is up,
  // and the list shows what is told here.
  board.SetProblems("links", LinkProblems({Link("engine", false, "engine not reachable (refused)")}), kDay2);
  board.SetProblems("rcommand/blocked.txt",
                    ListProblems(OperatorList::Blocked, "rcommand/blocked.txt", "",
                                 {"rcommand/blocked.txt line 2: \"<script>x</script>\" is no pattern of a call sign"}),
                    kDay2 + minutes(3));
  // Ten minutes after the first problem began, which gives "10 min ago" on the page and 600
  // seconds in the JSON.
  const auto s = board.Snapshot(kDay2 + minutes(10), kDay2);
  html = StatusHtml(s, TimeOf);
  EXPECT_NE(html.find("2 things need you:"), std::string::npos);
  EXPECT_NE(html.find("<li class=\"problem\" data-kind=\"link_down\"><span class=\"what\">engine is down: engine not "
                      "reachable (refused)</span> <span class=\"since\">since <span class=\"t\">" +
                      TimeOf(kDay2) + ", 10 min ago</span></span><br><span class=\"todo\">What to do: Check that Dire "
                      "Wolf runs"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("rcommand/blocked.txt line 2: &quot;&lt;script&gt;x&lt;/script&gt;&quot; is no pattern"),
            std::string::npos);
  // No bare script tag may stand anywhere in the page, so this would also fail if the page gained
  // one of its own.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Without a summary, find gives npos, the largest value, so the comparison fails then too.
  EXPECT_LT(html.find("id=\"summary\""), html.find("<h2>")) << "on top";

  const auto json = StatusJson(s, TimeOf);
  EXPECT_NE(json.find(R"({"kind":"list_line_no_entry","about":"rcommand/blocked.txt line 2","what":)"),
            std::string::npos)
      << json;
  // The raw string needs the delimiter x because its text contains )" after "refused", which would
  // end a plain R"( string early.
  EXPECT_NE(json.find(R"x("problems":[{"kind":"link_down","about":"engine","what":"engine is down: engine not reachable (refused)")x"),
            std::string::npos);
  EXPECT_NE(json.find("\"since\":\"" + TimeOf(kDay2) + "\",\"seconds\":600}"), std::string::npos);
  const auto metrics = StatusMetrics(s);
  EXPECT_NE(metrics.find("\nvelmod_problems{kind=\"link_down\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nvelmod_problems{kind=\"list_line_no_entry\"} 1\n"), std::string::npos);
  // A known kind with no problem still has its line, so whoever reads the metrics sees 0 and not a
  // missing series.
  EXPECT_NE(metrics.find("\nvelmod_problems{kind=\"callbook_stale\"} 0\n"), std::string::npos) << "every kind, 0 too";
}

// A kind no list names yet (a part of velmod added later) is counted all the same.
TEST(StatusSummary, ANewKindOfProblemNeedsNoOtherChange) {
  StatusBoard board;
  // The kind is made up for this test and its "about" is empty. It must still reach both the
  // metrics and the page by its own name.
  board.SetProblems("privacy list", {{"privacy_list_unreadable", "", "rcommand/privacy.txt cannot be read", "chmod it"}},
                    kDay2);
  const auto s = board.Snapshot(kDay2, kDay2);
  EXPECT_NE(StatusMetrics(s).find("\nvelmod_problems{kind=\"privacy_list_unreadable\"} 1\n"), std::string::npos);
  EXPECT_NE(StatusHtml(s, TimeOf).find("data-kind=\"privacy_list_unreadable\""), std::string::npos);
}

}  // namespace
