// The second copy of each part: held 5 s after its first on the radio, 31 s
// on APRS-IS (whose servers drop a twin within 30 s), the earliest due
// first whatever the link, and dropped once the asker has the part.
#include <gtest/gtest.h>

#include "aprs/aprs_message.h"
#include "velmod/air/answer_copies.h"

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
  AnswerCopies copies;
  AnswerCopies::TimePoint t0 = std::chrono::steady_clock::now();
};

TEST_F(AnswerCopiesTest, EachSecondCopyIsDueItsLinksDelayAfterItsFirstEarliestFirst) {
  const auto aprs_is = Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{3");
  const auto radio = Copy(EngineLink(), ":OZ2DEF   :Bo, Vejle{4");
  EXPECT_EQ(copies.Hold(aprs_is, t0), t0 + 31s);
  EXPECT_EQ(copies.Hold(radio, t0 + 1s), t0 + 6s);
  EXPECT_EQ(copies.NextDue(), t0 + 6s) << "the radio's, though held after";
  EXPECT_EQ(copies.HeldOnRadioBy(t0 + 10s), 1u);
  EXPECT_TRUE(copies.TakeDue(t0 + 5s).empty());
  auto due = copies.TakeDue(t0 + 6s);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].packet, radio.packet);
  EXPECT_TRUE(copies.TakeDue(t0 + 30s).empty());
  due = copies.TakeDue(t0 + 31s);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].packet, aprs_is.packet);
  EXPECT_FALSE(copies.NextDue());
}

TEST_F(AnswerCopiesTest, TheAskersAckDropsTheHeldCopy) {
  copies.Hold(Copy(AprsIsLink, ":OZ1ABC   :Ole, Odense{3"), t0);
  copies.Settled(Call("OZ1ABC"), "4");
  copies.Settled(Call("OZ2DEF"), "3");
  EXPECT_EQ(copies.held(), 1u) << "another number, another asker: kept";
  copies.Settled(Call("oz1abc"), "3");
  EXPECT_EQ(copies.held(), 0u);
  EXPECT_TRUE(copies.TakeDue(t0 + 40s).empty());
}

}  // namespace
