// Every part of an answer is awaited until the asker acknowledges it: sent
// again after growing gaps while it is not, settled by an ack of any copy,
// given up as not confirmed after the last resend, and still awaited after
// velmod restarts. velmod whole, in simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/answers/answer_delivery.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class AnswerDeliveryTest : public VelmodDaemonTest {
 protected:
  AnswerDeliveryTest() { AddStation(LongStation()); }
  // A question from OZ1ABC answered in two parts, numbered 1 and 2, each
  // part's second copy 5 s after its first, and the copies let out at
  // least 3 s apart (the default budget): the first part goes at 0 and
  // 6 s, the second at 3 and 9 s. Ends at 10 s.
  void AnsweredInTwoParts() {
    Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz5lng u{7"));
    Run(10ms);
    Run(10s);
    ASSERT_EQ(Sent(), (std::vector<std::string>{":OZ1ABC   :ack7", kPart1, kPart2, kPart1, kPart2}));
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> infos;
    for (const auto& frame : Frames(Engine().Heard())) infos.push_back(frame.substr(frame.find("::") + 1));
    return infos;
  }
  const std::string kPart1 = kLongPart1;
  const std::string kPart2 = kLongPart2;
};

TEST_F(AnswerDeliveryTest, APartIsSentAgainUntilAcknowledgedThenGivenUp) {
  StartDaemon();
  AnsweredInTwoParts();
  Run(26s);
  EXPECT_TRUE(Sent().empty()) << "never sooner than 31 s after the last copy";
  Run(1s);
  EXPECT_EQ(Sent(), std::vector<std::string>{kPart1});
  Run(3s);
  EXPECT_EQ(Sent(), std::vector<std::string>{kPart2});
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack1"));  // the ack of any copy settles the part
  Run(62s);
  EXPECT_EQ(Sent(), std::vector<std::string>{kPart2}) << "the gap doubles";
  Run(124s);
  EXPECT_EQ(Sent(), std::vector<std::string>{kPart2});
  EXPECT_EQ(daemon_->Snapshot().awaiting_ack, 1u);
  Run(247s);
  EXPECT_EQ(Logged("not confirmed"), 0);
  Run(2s);
  EXPECT_TRUE(Sent().empty()) << "three resends at most";
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(snapshot.delivered_total, 1u);
  EXPECT_EQ(snapshot.not_confirmed_total, 1u);
  EXPECT_EQ(snapshot.awaiting_ack, 0u);
  EXPECT_EQ(Logged("the answer {1} to OZ1ABC delivered"), 1);
  EXPECT_EQ(Logged("the answer {2} to OZ1ABC not confirmed"), 1);
  EXPECT_EQ(snapshot.answered_total, 1u) << "one answer, however often its parts went out";
}

TEST_F(AnswerDeliveryTest, AnAnswerAwaitingItsAckIsStillAwaitedAfterARestart) {
  StartDaemon();
  AnsweredInTwoParts();
  Run(30s);
  EXPECT_EQ(Sent().size(), 2u) << "the first resend";
  daemon_.reset();
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{8}2"));  // a reply-ack: acknowledges message {2}
  Run(59s);
  const auto sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), ":OZ1ABC   :ack8}2");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kPart1), 1) << "62 s after the first resend, across the restart";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kPart2), 0) << "acknowledged by the reply-ack";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), ":OZ1ABC   :OZ7XYZ-Jens-Odense C{5}8"), 3)
      << "and the question answered: both copies and its first resend";
  EXPECT_EQ(Logged("2 answer parts from before the restart awaited"), 1);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// A part due while its link is down waits for the link, without spending a
// resend: due again a few seconds later, and sent once the link can.
TEST(AnswerDelivery, APartDueWhileItsLinkIsDownWaitsForIt) {
  velmod::AnswerDelivery delivery;
  const velmod::TimePoint t0{};
  const velmod::WallTime w0{};
  velmod::AnswerCopy copy{velmod::EngineLink(), aprs::Packet::Through("OZ9QTH", {"APRS", {}}, ":OZ1ABC   :text{5"), *aprs::CallSign::Parse("OZ1ABC"),
                          "5"};
  delivery.Sent(copy, t0, w0);
  const auto down = [](const velmod::LinkId&) { return velmod::LinkReach::Down; };
  const auto up = [](const velmod::LinkId&) { return velmod::LinkReach::Up; };
  for (int i = 0; i < 20; ++i) {
    const auto at = t0 + velmod::FirstResendGap + i * velmod::AnswerDelivery::LinkWaitTime;
    const auto due = delivery.TakeDue(at, w0, down);
    EXPECT_TRUE(due.resend.empty() && due.unconfirmed.empty()) << "waits, however long the link is down";
    EXPECT_EQ(*delivery.NextDue(), at + velmod::AnswerDelivery::LinkWaitTime) << "and is due again a little later";
  }
  const auto back = *delivery.NextDue();
  EXPECT_EQ(delivery.TakeDue(back, w0, up).resend.size(), 1u) << "sent once the link can";
  EXPECT_FALSE(delivery.NextDue()) << "not due again while it waits for its turn on the channel";
  delivery.Sent(copy, back + 3s, w0);
  EXPECT_EQ(*delivery.NextDue(), back + 3s + 2 * velmod::FirstResendGap) << "its first resend spent, not more";
}

}  // namespace
