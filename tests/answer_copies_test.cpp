#include <gtest/gtest.h>

#include "aprs/aprs_message.h"
#include "velmod/answer_copies.h"

namespace {

using namespace velmod;
using namespace std::chrono_literals;

AnswerCopy Copy(const LinkId& link, const std::string& info) {
  const auto message = aprs::ParseAprsMessage(info);
  return {link, aprs::Packet::Through("OZ9QTH", {"APZVLM", {}}, info), *aprs::CallSign::Parse(message->addressee), *message->number};
}
aprs::CallSign Call(const std::string& text) { return *aprs::CallSign::Parse(text); }

class AnswerCopiesTest : public ::testing::Test {
 protected:
  // Offers a copy at `at` and, when it may go, sends it.
  bool Hand(const AnswerCopy& copy, AnswerCopies::TimePoint at) {
    const bool now = copies.Offer(copy, at) == AnswerCopies::Decision::SendNow;
    if (now) copies.Sent(copy, at);
    return now;
  }
  AnswerCopies copies;
  AnswerCopies::TimePoint t0 = std::chrono::steady_clock::now();
};

TEST_F(AnswerCopiesTest, OnTheRadioEveryCopyGoesAtOnce) {
  const auto answer = Copy(EngineLink(), ":OZ1ABC   :Ole, Odense{3");
  EXPECT_TRUE(Hand(answer, t0));
  EXPECT_TRUE(Hand(answer, t0 + 5s));
  EXPECT_EQ(copies.held(), 0u);
}

// The servers drop a twin within 30 s: the second copy waits 31 s after the first.
TEST_F(AnswerCopiesTest, OnAprsIsTheSecondCopyWaitsUntil31SecondsAfterTheFirst) {
  const auto answer = Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{3");
  EXPECT_TRUE(Hand(answer, t0));
  EXPECT_FALSE(Hand(answer, t0 + 5s));
  EXPECT_FALSE(Hand(answer, t0 + 6s)) << "one held copy is enough";
  EXPECT_EQ(copies.NextDue(), t0 + 31s);
  EXPECT_TRUE(copies.TakeDue(t0 + 30s).empty());
  const auto due = copies.TakeDue(t0 + 31s);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].packet, answer.packet);
  EXPECT_FALSE(copies.NextDue());
  // Another answer is no twin; the same one after 31 s is none either.
  EXPECT_TRUE(Hand(Copy(AprsIsLink, ":OZ2DEF   :Bo, Vejle{4"), t0 + 7s));
  EXPECT_TRUE(Hand(answer, t0 + 62s));
}

TEST_F(AnswerCopiesTest, TheAskersAckDropsTheHeldCopy) {
  const auto answer = Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{3");
  Hand(answer, t0);
  Hand(answer, t0 + 5s);
  copies.Acknowledged(Call("OZ1ABC"), "4", t0 + 6s);
  copies.Acknowledged(Call("OZ2DEF"), "3", t0 + 6s);
  EXPECT_EQ(copies.held(), 1u) << "another number, another asker: kept";
  copies.Acknowledged(Call("oz1abc"), "3", t0 + 6s);
  EXPECT_EQ(copies.held(), 0u);
  EXPECT_TRUE(copies.TakeDue(t0 + 40s).empty());
}

// The asker often acknowledges the first copy before velmo hands over the second.
TEST_F(AnswerCopiesTest, ACopyTheAskerAcknowledgedBeforeItCameIsNotNeeded) {
  const auto answer = Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{3");
  EXPECT_TRUE(Hand(answer, t0));
  copies.Acknowledged(Call("OZ1ABC"), "3", t0 + 1s);
  EXPECT_EQ(copies.Offer(answer, t0 + 5s), AnswerCopies::Decision::Acknowledged);
  EXPECT_EQ(copies.held(), 0u);
  EXPECT_EQ(copies.Offer(Copy(EngineLink(), answer.packet.info), t0 + 5s), AnswerCopies::Decision::SendNow)
      << "on the radio nothing changes";
}

// Acks are remembered for two minutes, and only those of answers that went
// out: a feed that carries thousands of acks to the station a second
// (60,000 here, in one second) costs no memory, and each costs the same.
TEST_F(AnswerCopiesTest, OnlyAcksOfOurAnswersAreRememberedForTwoMinutes) {
  for (int i = 0; i < 1000; ++i) {
    const auto at = t0 + std::chrono::seconds(i);
    const auto answer = Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{" + std::to_string(i));
    EXPECT_TRUE(Hand(answer, at));
    copies.Acknowledged(Call("OZ1ABC"), std::to_string(i), at);
  }
  EXPECT_LE(copies.acks_remembered(), 121u);
  for (int i = 0; i < 60000; ++i) copies.Acknowledged(Call("AF" + std::to_string(i)), "1", t0 + 2000s);
  EXPECT_LE(copies.acks_remembered(), 121u);
}

}  // namespace
