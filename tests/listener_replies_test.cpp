// The listener's answers to a person and to a program: "?" answered by
// what its sender does, not by the reply-ack form it comes in; every
// reply carrying the question's number back; the log's numbers as they
// went on the air.
#include <gtest/gtest.h>

#include "tests/listener_fixture.h"
#include "velmod/questions/listener.h"
#include "velmod/questions/question.h"

namespace {

using namespace velmod;
using testing_support::ListenerTest;

const std::string kHowToAsk = ":OZ1ABC   :" + std::string(HowToAskText) + "{";

// Xastir sends every message in the reply-ack form once it had one: a
// person who asks "?" again, long after velmod's last message, is told
// again, the question's number carried back.
TEST_F(ListenerTest, APersonsQuestionInTheReplyAckFormIsAnswered) {
  Hear("OZ1ABC", ":OZ9QTH   :?{01}", t0);
  daemon.latest_message["OZ1ABC"] = t0 + std::chrono::seconds(2);  // the answer went out then
  Hear("OZ1ABC", ":OZ9QTH   :?{02}1", t0 + std::chrono::seconds(40));
  EXPECT_EQ(daemon.sent, (std::vector<std::string>{":OZ1ABC   :ack01}", kHowToAsk + "1}01", ":OZ1ABC   :ack02}1",
                                                   kHowToAsk + "2}02"}));
  EXPECT_TRUE(Reported("acknowledged OZ1ABC {01} on radio")) << "the number as it came, once braced";
  EXPECT_TRUE(Reported("acknowledged OZ1ABC {02}1 on radio"));
}

// A program answers velmod's message at once; a person cannot read and
// type that fast. And nobody needs how to ask more than twice in 30 minutes.
TEST_F(ListenerTest, HowToAskIsToldByHowFastAndHowOftenNotByTheForm) {
  Hear("OZ1ABC", ":OZ9QTH   :?{1", t0);
  daemon.latest_message["OZ1ABC"] = t0 + std::chrono::seconds(1);
  Hear("OZ1ABC", ":OZ9QTH   :?{2", t0 + std::chrono::seconds(3));  // 2 s after velmod's answer
  EXPECT_EQ(daemon.sent, (std::vector<std::string>{":OZ1ABC   :ack1", kHowToAsk + "1", ":OZ1ABC   :ack2"}))
      << "a program's answer: acknowledged only (told how to ask within 30 minutes)";
  Hear("OZ1ABC", ":OZ9QTH   :?{3", t0 + std::chrono::seconds(1 + 6));  // past the 5 s a program takes
  EXPECT_EQ(daemon.sent.back(), kHowToAsk + "2");
  daemon.latest_message["OZ1ABC"] = t0 + std::chrono::seconds(8);
  Hear("OZ1ABC", ":OZ9QTH   :help{4", t0 + std::chrono::minutes(5));
  EXPECT_EQ(daemon.sent.back(), ":OZ1ABC   :ack4") << "told twice in 30 minutes already";
  EXPECT_TRUE(Reported("\"help\" from OZ1ABC on radio: told how to ask 2 times within 30 min already; "
                       "acknowledged only"));
  Hear("OZ1ABC", ":OZ9QTH   :?{5", t0 + std::chrono::minutes(31));
  EXPECT_EQ(daemon.sent.back(), kHowToAsk + "3") << "a new half hour";
}

// A question of a call sign is looked up however fast it comes and in
// whatever form: a person's next question from an app that sends reply-acks.
TEST_F(ListenerTest, AQuestionOfACallIsAnsweredHoweverFastItComes) {
  daemon.latest_message["OZ1ABC"] = t0;
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{07}3", t0 + std::chrono::seconds(1));
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz7xyz"});
  ASSERT_TRUE(daemon.running);
  EXPECT_TRUE(daemon.running->reply_ack) << "its answer carries {07} back";
}

// Past the sender's limit, each question is acknowledged and the sender is
// told once, its question's number carried back.
TEST_F(ListenerTest, TheSenderLimitIsToldInTheReplyAckFormToo) {
  for (int i = 1; i <= 6; ++i) Hear("OZ1ABC", ":OZ9QTH   :{" + std::to_string(i) + "}", t0);
  ASSERT_EQ(daemon.sent.size(), 7u);
  EXPECT_EQ(daemon.sent[6], ":OZ1ABC   :QTH: at most 5 questions per 10 min; ask again in 10 min{1}6");
}

}  // namespace
