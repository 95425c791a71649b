// The privacy list as velmod meets it, whole, in simulated time: a
// station's own request appended safely whatever the file's last byte,
// bounded in number and costing no reading of the list; a list it cannot
// read, or one larger than any, taking no question; a line that is no
// entry hiding its call and named with its line until it is mended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/page/status_page.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class PrivacyDaemonTest : public VelmodDaemonTest {
 protected:
  // from sends text numbered `number`; the frames that came of it.
  std::vector<std::string> Ask(const std::string& from, const std::string& text, int number = 1) {
    Engine().Say(Heard(from, ":OZ9QTH   :" + text + "{" + std::to_string(number)));
    Run(4s);
    return Frames(Engine().Heard());
  }
};

// A request is added as a line of its own, after the line end the operator's
// file lacks, in the file's own line ends: both calls stay entries.
TEST_F(PrivacyDaemonTest, ARequestIsAppendedAsALineOfItsOwnWhateverTheLastByte) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"OZ3GHI hide", "OZ3GHI hide\nOZ1ABC town\n"},
      {"OZ3GHI hide\r\nOZ4JKL town", "OZ3GHI hide\r\nOZ4JKL town\r\nOZ1ABC town\r\n"},
      {"OZ3GHI hide\n", "OZ3GHI hide\nOZ1ABC town\n"},
  };
  for (const auto& c : cases) {
    WriteFile(fixture_.station.privacy(), c.before);
    StartDaemon();
    const auto frames = Ask("OZ1ABC-7", "privacy");
    ASSERT_EQ(frames.size(), 2u) << c.before;
    EXPECT_NE(frames[1].find("OZ1ABC is answered with its town only"), std::string::npos) << frames[1];
    EXPECT_EQ(ReadFile(fixture_.station.privacy()), c.after);
    const auto list = station_folder::PrivacyList::Read(fixture_.station.privacy());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->For("OZ3GHI"), station_folder::PrivacyChoice::Hide) << "the operator's entry stays one";
    EXPECT_EQ(list->For("OZ1ABC"), station_folder::PrivacyChoice::Town);
    daemon_.reset();
  }
}

// Any call can be sent from: requests from calls the list does not hold
// add at most 20 calls an hour, said once while the bound holds, and a
// request reads nothing of the list unless the file changed.
TEST_F(PrivacyDaemonTest, RequestsFromNewCallsAreBoundedAndReadNoListAgain) {
  WriteFile(fixture_.station.privacy(), "OZ3GHI hide\n");
  env_.disk.counted = fixture_.station.privacy();
  options_.limits.max_queued = 1000;
  options_.channel = velmod::ChannelBudget::PerMinute(120);  // every reply out within its 4 s
  options_.limits.no_lookup_frames_radio = 60;
  StartDaemon();
  const int reads_at_start = env_.disk.counted_reads;
  int kept = 0, refused = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string call = "OZ" + std::to_string(1 + i % 9) + std::string(1, char('A' + i / 9)) + "XY";
    const auto frames = Ask(call, "privacy");
    ASSERT_EQ(frames.size(), 2u) << call;
    kept += frames[1].find("town only") != std::string::npos;
    refused += frames[1].find("not kept now; try again in an hour") != std::string::npos;
  }
  EXPECT_EQ(kept, 20);
  EXPECT_EQ(refused, 10);
  EXPECT_EQ(Logged("privacy requests not kept: 20 calls added by requests in the last hour"), 1) << "said once";
  EXPECT_EQ(env_.disk.counted_reads, reads_at_start) << "no request read the list again";
  EXPECT_EQ(daemon_->Snapshot().privacy_calls, 21u);
  EXPECT_EQ(daemon_->Snapshot().privacy_answers_total, 30u) << "each answered, logged and counted as a lookup is";
  EXPECT_EQ(Logged("\"privacy\" from OZ1AXY on radio: answered: "), 1);
  // An hour on, requests are kept again; an edit of the operator's is read first.
  Run(1h);
  WriteFile(fixture_.station.privacy(), ReadFile(fixture_.station.privacy()) + "OZ8ZZZ hide\n");
  EXPECT_NE(Ask("OZ8ZZZ", "privacy", 2).at(1).find("OZ8ZZZ is not answered at all"), std::string::npos);
  EXPECT_NE(Ask("OZ9ZZZ", "privacy", 2).at(1).find("town only"), std::string::npos);
  EXPECT_EQ(Logged("privacy requests are kept again"), 1);
}

// A list velmod cannot read, or one larger than any, is no empty list:
// its lookup would refuse to answer from it, so no question is taken (nor
// acknowledged) while it lasts: said once, on the page, and taken again
// once it is mended.
TEST_F(PrivacyDaemonTest, AListThatCannotBeReadTakesNoQuestion) {
  const std::string privacy = fixture_.station.privacy();
  struct Case {
    std::function<void()> spoil;
    std::string said;
  } cases[] = {
      {[&] { env_.disk.unreadable = privacy; WriteFile(privacy, "OZ3GHI hide\n"); }, "Permission denied"},
      {[&] { WriteFile(privacy, std::string(5 << 20, '#')); }, "larger than 4 MiB"},
      {[&] { env_.disk.unreadable = fixture_.station.blocked(); WriteFile(fixture_.station.blocked(), "N0SPAM\n"); },
       "the blocked senders cannot be read"},
  };
  StartDaemon();
  int number = 0;
  for (const auto& c : cases) {
    c.spoil();
    Run(2s);
    EXPECT_TRUE(Ask("OZ1ABC", "oz7xyz", ++number).empty()) << c.said << ": not acknowledged";
    auto s = daemon_->Snapshot();
    EXPECT_NE(s.not_taking.find(c.said), std::string::npos) << s.not_taking;
    // On top of the page: the station answers no more, and why.
    ASSERT_FALSE(s.problems.empty()) << c.said;
    EXPECT_EQ(s.problems.front().kind, "list_unreadable");
    EXPECT_NE(s.problems.front().what.find(c.said), std::string::npos) << s.problems.front().what;
    EXPECT_FALSE(velmod::StateOf(s).answering);
    EXPECT_NE(velmod::StateOf(s).text.find(c.said), std::string::npos) << velmod::StateOf(s).text;
    EXPECT_EQ(Logged("until it is mended"), 1) << c.said << ": said once";
    Run(5s);
    EXPECT_EQ(Logged("until it is mended"), 1) << "said once while it lasts";
    env_.logged.clear();
    env_.disk.unreadable.clear();
    WriteFile(privacy, "OZ3GHI hide\n");
    WriteFile(fixture_.station.blocked(), "N0SPAM\n");
    Run(2s);
    EXPECT_EQ(Ask("OZ1ABC", "oz7xyz", ++number).size(), 2u) << "taken and answered again once mended";
    s = daemon_->Snapshot();
    EXPECT_TRUE(s.not_taking.empty());
    EXPECT_TRUE(s.problems.empty()) << s.problems.front().what;
    Run(2min);
    Engine().Heard();
  }
}

// "W1QTH hid" hides W1QTH: the line is named in the log with its file, its
// number and the word meant, and shown on the page until it is mended.
TEST_F(PrivacyDaemonTest, ATypoInTheListHidesTheCallAndIsShownUntilMended) {
  WriteFile(fixture_.station.privacy(), "# asked by letter\nW1QTH hid\n");
  StartDaemon();
  const std::string named = fixture_.station.privacy() +
                            " line 2: \"W1QTH hid\": \"hid\" is neither hide nor town (did you mean hide?); W1QTH is "
                            "not answered at all until the line is mended";
  EXPECT_EQ(Logged(named), 1);
  EXPECT_EQ(daemon_->Snapshot().list_problems, std::vector<std::string>{named});
  const auto problems = daemon_->Snapshot().problems;
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, "list_line_no_entry");
  EXPECT_EQ(problems[0].what, named);
  EXPECT_EQ(problems[0].about, fixture_.station.privacy() + " line 2");
  EXPECT_NE(Ask("W1QTH-9", "privacy").at(1).find("W1QTH is not answered at all"), std::string::npos);
  WriteFile(fixture_.station.privacy(), "# asked by letter\nW1QTH hide\n");
  Run(2s);
  EXPECT_TRUE(daemon_->Snapshot().list_problems.empty()) << "gone once mended";
  EXPECT_TRUE(daemon_->Snapshot().problems.empty());
}

}  // namespace
