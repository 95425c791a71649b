// The operator's lists as velmod meets them, whole, in simulated time: a
// callbook it cannot answer from (no question acknowledged meanwhile), the
// blocked senders, and the privacy list with a station's own request.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// velmod acknowledges only what velmo can answer: while the callbook
// cannot be read by velmod's user, or is no whole number of records, no
// question is taken (nor acknowledged); said once, shown on the page, and
// taken again once the file is mended.
TEST_F(VelmodDaemonTest, NoQuestionIsAckedWhileTheCallbookCannotBeAnsweredFrom) {
  const std::string callbook = fixture_.station.stations();
  const std::string whole = ReadFile(callbook);
  struct Case {
    std::function<void()> spoil;
    std::string said;
  } cases[] = {
      {[&] {
         // Another user's, mode 600 (a `sudo cp`): root reads it, so the
         // file system says so; the change of mode is what velmod sees.
         env_.disk.unreadable = callbook;
         std::filesystem::permissions(callbook, std::filesystem::perms::owner_read);
       },
       "the callbook cannot be read by velmod's user"},
      {[&] { WriteFile(callbook, whole + "a station list line\n"); }, "is no callbook ordwin wrote"},
  };
  StartDaemon();
  int number = 0;
  const auto ask = [&] {
    Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{" + std::to_string(++number)));
    Run(1s);
    return Frames(Engine().Heard());
  };
  for (const auto& c : cases) {
    c.spoil();
    Run(2s);
    EXPECT_TRUE(ask().empty()) << c.said << ": not acknowledged";
    const std::string note = "until it is mended";
    EXPECT_EQ(Logged(note), 1) << "said once";
    EXPECT_NE(daemon_->Snapshot().callbook.problem.find(c.said), std::string::npos);
    EXPECT_NE(daemon_->Snapshot().not_taking.find(c.said), std::string::npos);
    Run(5s);
    EXPECT_EQ(Logged(note), 1) << "said once while it lasts";
    env_.logged.clear();
    env_.disk.unreadable.clear();
    std::filesystem::permissions(callbook, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    WriteFile(callbook, whole);
    Run(2s);
    EXPECT_EQ(ask().size(), 1u) << "taken again once mended";
    EXPECT_TRUE(daemon_->Snapshot().callbook.problem.empty());
    VelmoEnds(4);
    Run(2min);
    Engine().Heard();
  }
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// rcommand/blocked.txt is watched as the settings are: a pattern added while
// velmod runs blocks from the next second on, said with its count and shown
// on the page.
TEST_F(VelmodDaemonTest, TheBlockedSendersFileIsWatched) {
  StartDaemon();
  WriteFile(fixture_.station.blocked(), "# spammers\nN0SPAM*\n*-15\n");
  Run(2s);
  EXPECT_EQ(Logged("rcommand/blocked.txt holds 2 patterns"), 1);
  Engine().Say(Heard("N0SPAM-7", ":OZ9QTH   :oz7xyz{1") + Heard("OZ1ABC-15", ":OZ9QTH   :oz7xyz{1"));
  Run(1s);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "neither acknowledged";
  EXPECT_TRUE(env_.children.empty()) << "nor answered";
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(snapshot.blocked_total, 2u);
  EXPECT_EQ(snapshot.blocked_patterns, 2u);
  WriteFile(fixture_.station.blocked(), "");
  Run(2s);
  Engine().Say(Heard("N0SPAM-7", ":OZ9QTH   :oz7xyz{2"));
  Run(1s);
  EXPECT_EQ(Frames(Engine().Heard()).size(), 1u) << "unblocked: acknowledged";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// A station's own request over the air: kept as "CALL town" in the
// privacy list (so it lasts), told in one message; a request naming another
// call changes nothing; a call the operator hid stays hidden.
TEST_F(VelmodDaemonTest, AStationsOwnPrivacyRequestIsKeptAndNeverLoosens) {
  WriteFile(fixture_.station.privacy(), "OZ3GHI hide\n");
  StartDaemon();
  EXPECT_EQ(daemon_->Snapshot().privacy_calls, 1u);
  const auto ask = [&](const std::string& from, const std::string& text) {
    Engine().Say(Heard(from, ":OZ9QTH   :" + text));
    Run(4s);
    return Frames(Engine().Heard());
  };
  auto frames = ask("OZ1ABC-7", "Privacy{3");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :ack3");
  EXPECT_EQ(frames[1], "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :Privacy: OZ1ABC is answered with its town only{1");
  EXPECT_EQ(ReadFile(fixture_.station.privacy()), "OZ3GHI hide\nOZ1ABC town\n");
  EXPECT_TRUE(env_.children.empty()) << "no velmo: velmod answers it";
  EXPECT_EQ(daemon_->Snapshot().privacy_calls, 2u);

  frames = ask("OZ2DEF", "privacy OZ4JKL{1");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].find("only for your own call") != std::string::npos) << frames[1];
  frames = ask("OZ3GHI-9", "privacy{1");
  EXPECT_TRUE(frames.at(1).find("OZ3GHI is not answered at all") != std::string::npos) << frames[1];
  EXPECT_EQ(ReadFile(fixture_.station.privacy()), "OZ3GHI hide\nOZ1ABC town\n") << "nothing loosened, nothing added";

  daemon_.reset();
  StartDaemon();
  EXPECT_EQ(daemon_->Snapshot().privacy_calls, 2u) << "kept across a restart";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// Another robot, N0BOT, on the engine for `minutes`: it sends `first`, then
// answers each of velmod's answers with reply(the number of velmod's
// message), and says reply(the last one) again every 5 minutes by itself.
struct RobotTalk {
  std::vector<env::Duration> answers_at;  // velmod's answers to it
  int acks = 0;                           // velmod's acks to it
  int sent = 0;                           // its messages
};

class RobotTest : public VelmodDaemonTest {
 protected:
  RobotTalk TalkWithRobot(const std::string& first,
                          const std::function<std::string(int number, const std::string& ours)>& reply,
                          int minutes) {
    RobotTalk talk;
    std::string last_ours;
    const auto start = env_.Now();
    const auto say = [&](const std::string& text) {
      if (text.empty()) return;
      Engine().Say(Heard("N0BOT", ":OZ9QTH   :" + text));
      ++talk.sent;
    };
    const auto hear = [&] {
      for (const auto& frame : Frames(Engine().Heard())) {
        if (frame.find("::N0BOT    :") == std::string::npos) continue;
        if (frame.find(":ack") != std::string::npos) {
          ++talk.acks;
          continue;
        }
        talk.answers_at.push_back(env_.Now() - start);
        last_ours = frame.substr(frame.rfind('{') + 1);
        say(reply(talk.sent + 1, last_ours));
      }
    };
    say(first);
    for (int second = 0; second < minutes * 60; ++second) {
      Run(1s);
      hear();
      if (second % 300 == 299) say(reply(talk.sent + 1, last_ours));
    }
    Run(2s);
    hear();
    return talk;
  }
};

// Another robot that answers every message it gets with a numbered message
// of its own: velmod tells it how to ask once, then acknowledges what it
// sends and says nothing more, for 30 minutes at a time. Without that the
// two would answer each other without end.
TEST_F(RobotTest, ARobotThatAnswersEveryMessageDrawsOneAnswerIn30Minutes) {
  StartDaemon();
  const auto talk = TalkWithRobot(
      "hello{1",
      [](int number, const std::string&) { return "Unknown command. Send HELP{" + std::to_string(number); }, 65);
  ASSERT_FALSE(talk.answers_at.empty());
  for (std::size_t i = 1; i < talk.answers_at.size(); ++i) {
    EXPECT_GE(talk.answers_at[i] - talk.answers_at[i - 1], 30min) << "answer " << i;
  }
  EXPECT_LE(talk.answers_at.size(), 3u);
  EXPECT_GE(talk.acks, 10) << "what it sends is acknowledged, as APRS asks";
  EXPECT_TRUE(env_.children.empty()) << "nothing looked up";
}

// A robot that answers each message with "help" at once, as a reply to it
// ("{MM}AA"), and says "help" again every 5 minutes: what it sends at once
// is no question; what it sends later is told how to ask as a person's
// "?" would be, at most twice in 30 minutes; all of it acknowledged.
TEST_F(RobotTest, ARobotThatRepliesHelpAtOnceIsOnlyAcknowledged) {
  StartDaemon();
  const auto talk = TalkWithRobot(
      "help{1",
      [](int number, const std::string& ours) {
        return ours.empty() ? std::string() : "help{" + std::to_string(number) + "}" + ours.substr(0, ours.find('}'));
      },
      20);
  EXPECT_EQ(talk.answers_at.size(), 2u) << "its first \"help\" and the one 5 minutes later; its replies only acknowledged";
  EXPECT_GE(talk.answers_at[1] - talk.answers_at[0], 5min);
  EXPECT_EQ(talk.acks, talk.sent) << "every message of its acknowledged, as APRS asks";
}

}  // namespace
