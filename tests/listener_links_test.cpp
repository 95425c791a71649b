// The listener with two links, the radio and APRS-IS: a question heard on
// both is answered once where it came first, a link that cannot answer
// takes nothing, and copies of what was acknowledged are not acknowledged
// again.
#include <gtest/gtest.h>

#include "aprs/aprs_message.h"
#include "tests/listener_fixture.h"
#include "velmod/questions/listener.h"

namespace {

using namespace aprs;
using namespace velmod;
using testing_support::ListenerTest;

// One question often comes twice: heard on the radio, and from APRS-IS after
// an IGate gated it. It is answered once, over the link it came on first,
// and each link acknowledges it at most once in 30 s.
TEST_F(ListenerTest, AQuestionHeardOnBothLinksIsAnsweredOnceWhereItCameFirst) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{7", t0);
  FromAprsIs("OZ1ABC", ":OZ9QTH   :oz1aa{7", t0 + std::chrono::seconds(2));
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{7", t0 + std::chrono::seconds(3));  // a digipeated copy
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz1aa"});
  EXPECT_EQ(daemon.started_via, std::vector<std::string>{"radio"});
  EXPECT_EQ(daemon.sent_via, (std::vector<std::string>{"radio", "APRS-IS"}))
      << "acknowledged on each link it came on, once in 30 s";

  // Asked on APRS-IS first; an IGate passed velmod's ack to the radio, where
  // velmod heard it: the radio carried the ack, its copy gets none.
  FromAprsIs("OZ5XY", ":OZ9QTH   :oz1bb{3", t0 + std::chrono::seconds(4));
  Hear("OZ5IG", "}OZ9QTH>APZVLM,TCPIP,OZ5IG*::OZ5XY    :ack3", t0 + std::chrono::seconds(5));
  Hear("OZ5XY", ":OZ9QTH   :oz1bb{3", t0 + std::chrono::seconds(6));
  EXPECT_EQ(daemon.sent_via, (std::vector<std::string>{"radio", "APRS-IS", "APRS-IS"}));
  EXPECT_TRUE(Reported("duplicate from OZ5XY {3} on radio: not answered again (acknowledged there within 30 s)"));
  EXPECT_EQ(daemon.started_via, (std::vector<std::string>{"radio", "APRS-IS"}))
      << "once, and at once: a link does not wait for another's answer";
  Answered(t0 + std::chrono::seconds(40));
  Hear("OZ5XY", ":OZ9QTH   :oz1bb{3", t0 + std::chrono::seconds(41));  // its retry, on the radio again
  EXPECT_EQ(daemon.sent_via.back(), "radio");

  Answered(t0 + std::chrono::seconds(42));
  FromAprsIs("OZ2DEF", ":OZ9QTH   :oz1bb{1", t0 + std::chrono::seconds(42));
  EXPECT_EQ(daemon.started_via.back(), "APRS-IS") << "answered the way it came";
  FromAprsIs("OZ2DEF", "}OZ2DEF>APRS,TCPIP,OZ5IG*::OZ9QTH   :ack42", t0 + std::chrono::seconds(43));
  EXPECT_EQ(daemon.acks_heard, std::vector<std::string>{"OZ2DEF 42"}) << "the asker's ack, even third-party";
}

TEST_F(ListenerTest, AQuestionOverALinkThatCannotAnswerIsNotTaken) {
  daemon.link_down[AprsIsLink] = "the APRS-IS login is unverified";
  FromAprsIs("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  EXPECT_TRUE(daemon.sent.empty()) << "never acknowledged what will not be answered";
  EXPECT_TRUE(daemon.started.empty());
  EXPECT_EQ(daemon.not_taken, std::vector<NotTakenReason>{NotTakenReason::LinkCannotSend});
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  EXPECT_EQ(daemon.started_via, std::vector<std::string>{"radio"}) << "the radio still answers";
}

}  // namespace

namespace {

// A sender that retries after 30 s gets its ack again; copies within 30 s
// of the ack (digipeaters repeating the question) get none: one ack on
// the air per 30 s, however many digipeaters heard the question.
TEST_F(ListenerTest, CopiesWithinHalfAMinuteOfTheAckAreNotAcknowledgedAgain) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0 + std::chrono::seconds(1));   // via WIDE1-1
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0 + std::chrono::seconds(29));  // via WIDE2-1
  EXPECT_EQ(daemon.sent.size(), 1u);
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0 + std::chrono::seconds(31));  // the sender's retry
  EXPECT_EQ(daemon.sent.size(), 2u);
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0 + std::chrono::seconds(32));
  EXPECT_EQ(daemon.sent.size(), 2u) << "the retry's own copies";
  EXPECT_EQ(daemon.started.size(), 1u) << "answered once";
}

// An answer is addressed to the asker's call, padded to nine: a sender
// that is no such call cannot be answered exactly, so it is not
// acknowledged either.
TEST_F(ListenerTest, SendersThatCannotBeAnsweredExactlyAreNotAcknowledged) {
  for (const std::string source : {";OZ1ABC", "OZ1ABCDEFG", "OZ1 ABC", "OZ1ABC*", "", "OZ1/ABC"}) {
    FromAprsIs(source, ":OZ9QTH   :oz1aa{1", t0);
  }
  EXPECT_TRUE(daemon.sent.empty());
  EXPECT_TRUE(daemon.started.empty());
  EXPECT_TRUE(Reported("not taken: the sender is no call sign that can be answered"));
  FromAprsIs("oz1abcdef", ":OZ9QTH   :oz1aa{1", t0);  // nine, in lower case
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABCDEF:ack1"});
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABCDEF oz1aa"});
}

}  // namespace
