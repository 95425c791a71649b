/*
 * Checks what the status page, its JSON, its metrics and its hourly chart say about a given state.
 * A test fills a StatusBoard through its setters and takes a Snapshot at a fixed time, or builds
 * the snapshot itself, and hands it to StatusHtml, StatusJson, StatusMetrics or PerHourSvg. The
 * output is searched for exact pieces, so a changed tag, key order or metric name shows up here.
 * Several tests also run the whole JSON document through JsonChecker, since a piece can match
 * inside a broken one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "velmod/page/status_board.h"
#include "velmod/page/status_page.h"

namespace {

using namespace velmod;
using std::chrono::hours;
using std::chrono::minutes;

// 2026-12-16 00:00 UTC.
const WallTime kDay2 = WallTime(std::chrono::seconds(1797379200));

// Passed to the page and the JSON as their way to write a time. Plain seconds need no time zone,
// and the tests build the expected text with the same function.
std::string TimeOf(WallTime at) { return std::to_string(std::chrono::system_clock::to_time_t(at)); }

// A strict check of JSON syntax, enough to tell a broken document.
class JsonChecker {
 public:
  explicit JsonChecker(const std::string& text) : t_(text) {}
  // One value and then nothing but white space: the comma operator skips the space first, so text
  // left over after the value fails the check.
  bool Document() { return Value() && (Space(), i_ == t_.size()); }

 private:
  void Space() { while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_; }
  // Skips white space, then steps over the character only if it is the one asked for. On a
  // mismatch that character stays, so a caller can try "}" first and go on with a key.
  bool Eat(char c) { return (Space(), i_ < t_.size() && t_[i_] == c) ? (++i_, true) : false; }
  bool String() {
    if (!Eat('"')) return false;
    while (i_ < t_.size() && t_[i_] != '"') {
      // Unsigned, because a UTF-8 byte such as 0xC3 would be negative in a signed char and be
      // taken for a control character below.
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c < 0x20) return false;
      if (c == '\\') {
        ++i_;
        if (i_ >= t_.size()) return false;
        if (t_[i_] == 'u') {
          for (int k = 1; k <= 4; ++k)
            if (i_ + k >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_ + k]))) return false;
          i_ += 4;
        } else if (std::string("\"\\/bfnrt").find(t_[i_]) == std::string::npos) {
          return false;
        }
      }
      ++i_;
    }
    return Eat('"');
  }
  bool Value() {
    Space();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '"') return String();
    if (c == '{') {
      ++i_;
      if (Eat('}')) return true;
      // Each comma must be followed by another key and value. After a trailing comma, String meets
      // the "}" and fails, and so does the document.
      do {
        if (!String() || !Eat(':') || !Value()) return false;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i_;
      if (Eat(']')) return true;
      do {
        if (!Value()) return false;
      } while (Eat(','));
      return Eat(']');
    }
    for (const char* word : {"true", "false", "null"}) {
      if (t_.compare(i_, std::strlen(word), word) == 0) return (i_ += std::strlen(word), true);
    }
    // Only whole numbers are known here: at "14.6" the run ends before the point, and the caller
    // fails on what is left. With no digit or minus sign at all, nothing was a value.
    const std::size_t start = i_;
    while (i_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[i_])) || t_[i_] == '-')) ++i_;
    return i_ > start;
  }
  const std::string& t_;
  std::size_t i_ = 0;
};

TEST(StatusPage, HeardTextIsEscapedEverywhere) {
  StatusBoard board;
  board.SetStation("OZ9QTH", "APRS,WIDE2-2");
  LinkView engine;
  engine.name = "engine";
  engine.problem = "engine not reachable (\"refused\")";
  board.SetLinks({engine});
  const std::string hostile = "<script>alert(1)</script>\"'&\\\x01\xE6";  // and a windows-1252 letter
  board.AddEvent({kDay2, QuestionEventKind::NotTaken, "OZ1<b>", hostile, "queue full"});
  board.SetWork("OZ1<b> <i>", 3);
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);

  const std::string html = StatusHtml(s, TimeOf);
  // These three searches go over the whole page, so its own markup must do without these tags too,
  // or the test can no longer tell them from heard text.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  // The backslash and the control byte 0x01 pass unchanged into the HTML; the windows-1252 byte
  // 0xE6 becomes the two UTF-8 bytes C3 A6.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;\\\x01\xC3\xA6"), std::string::npos);

  const std::string json = StatusJson(s, TimeOf);
  EXPECT_TRUE(JsonChecker(json).Document()) << json;
  EXPECT_EQ(json.find('<'), std::string::npos);
  // The raw literal keeps its backslashes as text, as the JSON must hold them. The UTF-8 bytes
  // stand in a second, ordinary literal, because a raw one would not turn \xC3 into a byte.
  EXPECT_NE(json.find(R"("\u003cscript\u003ealert(1)\u003c/script\u003e\"'\u0026\\\u0001)" "\xC3\xA6\""),
            std::string::npos)
      << json;

  const std::string metrics = StatusMetrics(s);
  // The leading newline ties the match to the start of a line, so a comment line that mentions the
  // metric does not count.
  EXPECT_NE(metrics.find("\nvelmod_link_up 0\n"), std::string::npos);
  EXPECT_NE(metrics.find("\nvelmod_queue_length 3\n"), std::string::npos);
  EXPECT_NE(metrics.find("\nvelmod_questions_not_taken_total 1\n"), std::string::npos);
}

// Each link with its state, server, login and counts; each event with the
// link its question came on. A server's name is someone else's text.
TEST(StatusPage, EachLinkAndTheLinkOfEachEvent) {
  StatusBoard board;
  board.SetStation("OZ9QTH", "APRS");
  LinkView engine;
  engine.name = "engine";
  engine.problem = "off (VELMOD_ENGINE=off)";
  // Filled by position, so the order of LinkView's fields matters: after the login come 12 lines
  // in, 3 out and 2 skipped, as the JSON below names them.
  LinkView aprs_is{"APRS-IS", true, kDay2, "", "T2<x>", "verified", 12, 3, 2, false, "", "", {}, {}};
  engine.ports = {{0, {5, 3}}, {1, {2, 2}}};
  board.SetLinks({engine, aprs_is});
  board.AddEvent({kDay2, QuestionEventKind::Answered, "OZ1ABC", "oz7xyz", "Ole", AprsIsLink, NotTakenReason::None,
                  "iso-8859-1, 67 characters a message, for Xastir"});
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);

  const std::string html = StatusHtml(s, TimeOf);
  // The snapshot is taken at the very time the link came up, hence "just now".
  EXPECT_NE(html.find("<td>APRS-IS</td><td class=\"up\">connected since <span class=\"t\">" + TimeOf(kDay2) +
                      ", just now</span></td><td>T2&lt;x&gt;</td><td>verified</td><td class=\"num\">12</td><td class=\"num\">3</td>"
                      "<td class=\"num\">2</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>engine</td><td class=\"down\">down: off (VELMOD_ENGINE=off)</td>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"ports\">port 0: 5 / 3; port 1: 2 / 2</td>"), std::string::npos) << "each port";
  EXPECT_NE(html.find("</td><td>APRS-IS</td><td>OZ1ABC</td>"), std::string::npos) << "the event's link";
  EXPECT_NE(html.find("answered: Ole <span class=\"air\">(iso-8859-1, 67 characters a message, for Xastir)</span>"),
            std::string::npos)
      << "the form the answer took";

  const std::string json = StatusJson(s, TimeOf);
  EXPECT_TRUE(JsonChecker(json).Document()) << json;
  // The whole object is compared, with the order of its keys; the empty ports and skipped_by must
  // be written as [] and {}, not left out.
  EXPECT_NE(json.find(R"({"name":"APRS-IS","up":true,"since":")" + TimeOf(kDay2) +
                      R"(","problem":"","server":"T2\u003cx\u003e","login":"verified","in":12,"out":3,"skipped":2,"kind":"","where":"","ports":[],"skipped_by":{}})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("sender":"OZ1ABC","link":"APRS-IS")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("ports":[{"port":0,"heard":5,"sent":3},{"port":1,"heard":2,"sent":2}])"), std::string::npos)
      << json;

  const std::string metrics = StatusMetrics(s);
  EXPECT_NE(metrics.find("\nvelmod_link_connected{link=\"APRS-IS\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nvelmod_link_connected{link=\"engine\"} 0\n"), std::string::npos);
  EXPECT_NE(metrics.find("\nvelmod_link_lines_skipped_total{link=\"APRS-IS\"} 2\n"), std::string::npos);
}

// The loop's longest turn, since start and in the last minute, on the
// page, in the JSON and in the metrics.
TEST(StatusPage, TheLoopsLongestTurn) {
  StatusBoard board;
  board.SetLoopTurns(14612, 1250);
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);
  // The page shows milliseconds with one decimal: 14612 becomes 14.6, and 1250, exactly halfway at
  // 1.25, is expected as 1.2. The JSON and the metrics keep whole microseconds.
  EXPECT_NE(StatusHtml(s, TimeOf).find("the longest turn <span id=\"longest-turn\">14.6 ms</span> since it started, "
                                       "<span id=\"longest-turn-minute\">1.2 ms</span> in the last minute"),
            std::string::npos);
  const std::string json = StatusJson(s, TimeOf);
  EXPECT_TRUE(JsonChecker(json).Document()) << json;
  EXPECT_NE(json.find(R"("loop":{"longest_turn_us":14612,"longest_turn_last_minute_us":1250})"), std::string::npos);
  const std::string metrics = StatusMetrics(s);
  EXPECT_NE(metrics.find("\nvelmod_loop_longest_turn_microseconds 14612\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nvelmod_loop_longest_turn_last_minute_microseconds 1250\n"), std::string::npos);
}

// Bars stay within the chart's drawing (0 to 120) for any count.
TEST(StatusPage, BarsStayWithinTheFrameForAnyCount) {
  StatusSnapshot s;
  s.per_hour.assign(StatusBoard::HoursShown, 0);
  s.per_hour[0] = 4294967295u;
  s.per_hour[1] = 1;
  s.per_hour[2] = 40000000;
  s.week_hours.assign(StatusBoard::HoursShown, {});
  // The two outcomes of this hour add up to 8589934590, more than 32 bits hold and far above the
  // hour's own count of 40000000. Their stacked segments must still fit the chart.
  s.week_hours[2].outcomes[0] = 4294967295u;
  s.week_hours[2].outcomes[3] = 4294967295u;
  const std::string svg = PerHourSvg(s);
  int bars = 0;
  for (std::size_t at = svg.find("class=\"seg\""); at != std::string::npos; at = svg.find("class=\"seg\"", at + 1)) {
    // Reads the number after the attribute's opening quote: 4 characters for y, 9 for height, with
    // the space before the name. Both attributes must follow the class in the tag, or the next
    // segment's would be read.
    const double y = std::stod(svg.substr(svg.find(" y=\"", at) + 4));
    const double height = std::stod(svg.substr(svg.find(" height=\"", at) + 9));
    EXPECT_GE(y, 0) << svg.substr(at, 80);
    EXPECT_LE(y + height, 120.001) << svg.substr(at, 80);
    ++bars;
  }
  // One segment each for hours 0 and 1, which have no outcomes given, and two for hour 2. The
  // count also keeps the test from passing on a chart without segments.
  EXPECT_EQ(bars, 4);
}

TEST(StatusPage, ChartHasABarPerHourWithQuestions) {
  StatusBoard board;
  for (int i = 0; i < 3; ++i) board.QuestionTaken(kDay2 + minutes(5));
  board.QuestionTaken(kDay2 - hours(30));
  const std::string svg = PerHourSvg(board.Snapshot(kDay2 + minutes(10), kDay2));
  EXPECT_NE(svg.find("data-count=\"3\""), std::string::npos);
  EXPECT_NE(svg.find("data-count=\"1\""), std::string::npos);
  std::size_t bars = 0;
  for (std::size_t at = 0; (at = svg.find("class=\"bar\"", at)) != std::string::npos; ++at) ++bars;
  // The three questions at 00:05 share one bar and the one 30 hours earlier has its own; hours
  // without questions draw none.
  EXPECT_EQ(bars, 2u);
}

// Every link counts, none is "the" link: the station hears the air while
// any radio link stands (the engine down, a TNC up), and APRS-IS alone is
// no radio. The page's head names each link.
TEST(StatusPage, SomeRadioLinkUpIsTheRadioUp) {
  const struct {
    std::vector<std::pair<std::string, bool>> links;  // name, up; the last is APRS-IS
    bool radio_up;
  } cases[] = {
      {{{"engine", false}, {"TNC", true}, {"APRS-IS", false}}, true},
      {{{"engine", true}, {"TNC", false}, {"APRS-IS", false}}, true},
      {{{"engine", false}, {"TNC", false}, {"APRS-IS", true}}, false},
  };
  for (const auto& c : cases) {
    StatusBoard board;
    std::vector<LinkView> views;
    for (const auto& [name, up] : c.links) {
      LinkView view;
      view.name = name;
      view.up = up;
      view.radio = name != "APRS-IS";
      views.push_back(view);
    }
    board.SetLinks(views);
    const StatusSnapshot s = board.Snapshot(kDay2, kDay2);
    const std::string expected = c.radio_up ? "1" : "0";
    // The metric follows all links marked as radio: in the first case it is 1 through the TNC
    // although the engine is down, in the last 0 although APRS-IS is up.
    EXPECT_NE(StatusMetrics(s).find("\nvelmod_link_up " + expected + "\n"), std::string::npos) << c.links[0].second;
    EXPECT_NE(StatusJson(s, TimeOf).find(std::string("\"radio_up\":") + (c.radio_up ? "true" : "false")),
              std::string::npos);
    const std::string html = StatusHtml(s, TimeOf);
    for (const auto& [name, up] : c.links) EXPECT_NE(html.find(name + (up ? " connected" : " retrying")), std::string::npos);
  }
}

// A question not taken is counted by why, for the metrics and for tools.
TEST(StatusPage, QuestionsNotTakenAreCountedByWhy) {
  StatusBoard board;
  for (const auto reason : {NotTakenReason::QueueFull, NotTakenReason::QueueFull, NotTakenReason::SenderLimit}) {
    board.AddEvent({kDay2, QuestionEventKind::NotTaken, "OZ1ABC", "oz7xyz", "why", EngineLink(), reason});
  }
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);
  const std::string metrics = StatusMetrics(s);
  EXPECT_NE(metrics.find("\nvelmod_questions_not_taken_by_reason_total{reason=\"queue_full\"} 2\n"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("{reason=\"sender_limit\"} 1\n"), std::string::npos);
  // A reason that has not occurred is still written, with 0.
  EXPECT_NE(metrics.find("{reason=\"answer_not_writable\"} 0\n"), std::string::npos);
  const std::string json = StatusJson(s, TimeOf);
  EXPECT_NE(json.find(R"("not_taken":3,"not_taken_by":{"cannot_answer":0,"link_cannot_send":0,"sender_limit":1,"queue_full":2,"answer_not_writable":0,"channel_share":0})"),
            std::string::npos)
      << json;
}

}  // namespace

namespace {

using namespace velmod;

// The operator's lists' lines that are no entry, and what a radio port's
// full queue dropped: on the page, in status.json and in the metrics.
TEST(StatusPage, TheListsProblemsAndTheFramesDropped) {
  StatusBoard board;
  board.SetListProblems({"rcommand/privacy.txt line 2: \"W1QTH hid\": \"hid\" is neither hide nor town (did you mean hide?)"});
  board.SetAwaitingAck(0, 3, 7);
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);
  EXPECT_NE(StatusHtml(s, TimeOf).find("line 2: &quot;W1QTH hid&quot;"), std::string::npos);
  // The quotes in the problem's text come out as &quot; on the page and as \" in the JSON.
  EXPECT_NE(StatusJson(s, TimeOf).find("\"list_problems\":[\"rcommand/privacy.txt line 2: \\\"W1QTH hid\\\""),
            std::string::npos);
  EXPECT_NE(StatusJson(s, TimeOf).find("\"channel_dropped\":7"), std::string::npos);
  const std::string metrics = StatusMetrics(s);
  // Counts the problems in the list, here one; the 7 below is the last argument of SetAwaitingAck.
  EXPECT_NE(metrics.find("\nvelmod_list_problems 1\n"), std::string::npos);
  EXPECT_NE(metrics.find("\nvelmod_radio_frames_dropped_total 7\n"), std::string::npos);
}

}  // namespace
