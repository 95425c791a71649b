#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "aprs/aprs_message.h"
#include "station_folder/request_writer.h"
#include "tests/listener_fixture.h"
#include "velmod/questions/question.h"
#include "velmod/questions/listener.h"

namespace {

using namespace aprs;
using namespace station_folder;
using namespace velmod;
using testing_support::ListenerTest;
using testing_support::FakeDaemon;
using testing_support::Call;

TEST_F(ListenerTest, AcknowledgesAndAnswersOnce) {
  Hear("OZ1ABC-7", ":oz9qth   :oz7xyz u{12", t0);
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC-7 :ack12"});
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC-7 oz7xyz u"});
  Answered(t0);
  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12", t0 + std::chrono::minutes(29));
  EXPECT_EQ(daemon.sent.size(), 2u) << "a repeat is acknowledged again";
  EXPECT_EQ(daemon.started.size(), 1u) << "but not answered again";
  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12", t0 + std::chrono::minutes(60));
  EXPECT_EQ(daemon.started.size(), 2u) << "after the window it is a new question";
}

TEST_F(ListenerTest, AckCarriesWhatFollowedTheBrace) {
  const std::pair<std::string, std::string> cases[] = {
      {"oz1qq{12", "ack12"},          {"oz1qq{HP}", "ackHP}"},       {"oz1qq{MM}AA", "ackMM}AA"},
      {"oz1qq{ab12} ", "ackab12}"},   {"oz1qq{7  \r\n", "ack7"},     {"oz1qq{MM}AA \r", "ackMM}AA"},
  };
  int n = 0;
  for (const auto& [text, ack] : cases) {
    const std::string sender = "OZ" + std::to_string(++n) + "AB";
    Hear(sender, ":OZ9QTH   :" + text, t0);
    ASSERT_FALSE(daemon.sent.empty()) << text;
    EXPECT_EQ(daemon.sent.back(), ":" + aprs::PaddedAddressee(sender) + ":" + ack) << text;
  }
  // What is not a message number is never echoed: answered, not acknowledged.
  const auto acks = daemon.sent.size();
  for (const std::string text : {"oz1qq{1 2", "oz1qq{12}AB\r\n:EVIL", "oz1qq{12}TOOLONG", "oz1qq{\x07"}) {
    Hear("OZ" + std::to_string(++n) + "AB", ":OZ9QTH   :" + text, t0);
  }
  const auto acks_now = std::count_if(daemon.sent.begin(), daemon.sent.end(),
                                      [](const std::string& s) { return s.find(":ack") != std::string::npos; });
  EXPECT_EQ(static_cast<std::size_t>(acks_now), acks) << "no ack carries anything but a number";
  // The repeat window keys on the number alone: the same MM with another reply part is a repeat.
  const auto taken = daemon.started.size() + scheduler.waiting();
  Hear("OZ3AB", ":OZ9QTH   :oz1qq{MM}BB", t0);
  EXPECT_EQ(daemon.started.size() + scheduler.waiting(), taken);
  EXPECT_EQ(daemon.events.back(), "OZ3AB repeat acknowledged again");
}

TEST_F(ListenerTest, IgnoresWhatIsNotAQuestionForUs) {
  Hear("OZ1ABC", ":OZ9QTH   :ack12", t0);
  Hear("OZ1ABC", ":OZ9QTH   :rej3", t0);
  Hear("OZ1ABC", ":OZ9ZZZ   :oz7xyz{1", t0);
  Hear("OZ9QTH", ":OZ9QTH   :oz7xyz{1", t0);  // its own frame
  Hear("OZ1ABC", "!5520.00N/01020.00E-", t0);
  EXPECT_TRUE(daemon.sent.empty());
  EXPECT_TRUE(daemon.started.empty());
}

// A question velmod cannot take is neither acknowledged nor remembered, so
// the sender's own retry is answered once velmod can take it.
TEST_F(ListenerTest, QueueFullIsNotAcknowledgedAndTheRetryIsAnswered) {
  for (int i = 0; i < 50; ++i) Hear("OZ" + std::to_string(i) + "A", ":OZ9QTH   :oz1kk{" + std::to_string(i) + "}", t0);
  EXPECT_EQ(daemon.started.size(), 1u);
  EXPECT_EQ(scheduler.waiting() + 1, limits.max_queued) << "the one running counts too";
  Hear("OZ1ZZ", ":OZ9QTH   :oz1la{9", t0);
  EXPECT_EQ(daemon.sent.size(), 50u) << "taken questions only";
  EXPECT_TRUE(Reported("question from OZ1ZZ for oz1la not taken (not acknowledged): queue full"));
  EXPECT_EQ(daemon.not_taken, std::vector<NotTakenReason>{NotTakenReason::QueueFull});
  Answered(t0);
  Hear("OZ1ZZ", ":OZ9QTH   :oz1la{9", t0 + std::chrono::seconds(30));
  EXPECT_EQ(daemon.sent.back(), ":OZ1ZZ    :ack9") << "the retry is taken";
}

TEST_F(ListenerTest, AQuestionWhoseAnswerCannotBeKeptIsNotAcknowledged) {
  daemon.answer_writable = false;
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0);
  EXPECT_TRUE(daemon.sent.empty());
  EXPECT_TRUE(daemon.started.empty());
  EXPECT_EQ(daemon.not_taken, std::vector<NotTakenReason>{NotTakenReason::AnswerNotWritable});
  daemon.answer_writable = true;
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0 + std::chrono::seconds(20));
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC   :ack1"});
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz7xyz"});
}

// Kept before the ack goes out (the daemon sends the ack once what was
// kept is written), scheduled after it, settled once done with (here its
// lookup failed; an answer is settled by the answer half with its line).
TEST_F(ListenerTest, AQuestionIsKeptBeforeItsAckAndSettledWhenDoneWith) {
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0);
  EXPECT_EQ(daemon.done, (std::vector<std::string>{"keep", "send", "schedule", "start"}));
  EXPECT_EQ(daemon.kept, std::vector<std::string>{"OZ1ABC oz7xyz"});
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC   :ack1"});
  EXPECT_TRUE(daemon.settled.empty());
  LookupFailed(t0);
  EXPECT_EQ(daemon.settled, std::vector<std::string>{"OZ1ABC oz7xyz"});
}

// A repeat is the same sender, number and text. A radio switched on again
// numbers from 1 again: a new text under an old number is a new question.
TEST_F(ListenerTest, AnOldNumberWithANewTextIsANewQuestion) {
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0);
  Answered(t0);
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0 + std::chrono::minutes(2));
  EXPECT_EQ(daemon.started.size(), 1u) << "the same text: a repeat";
  Hear("OZ1ABC", ":OZ9QTH   :oz2kb{1", t0 + std::chrono::minutes(3));
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1ABC oz7xyz", "OZ1ABC oz2kb"}));
  EXPECT_EQ(daemon.sent, (std::vector<std::string>(3, ":OZ1ABC   :ack1")));
}

// Every question counts against its sender's limit, an empty one too;
// past it each is acknowledged only (its client stops sending it), and the
// sender is told the limit once.
TEST_F(ListenerTest, EmptyQuestionsCountAgainstTheSendersLimit) {
  for (int i = 1; i <= 20; ++i) Hear("OZ1ABC", ":OZ9QTH   :{" + std::to_string(i), t0);
  ASSERT_EQ(daemon.sent.size(), 21u) << "twenty acks and the limit told once";
  EXPECT_EQ(daemon.sent[5], ":OZ1ABC   :ack6");
  EXPECT_EQ(daemon.sent[6], ":OZ1ABC   :QTH: at most 5 questions per 10 min; ask again in 10 min{1");
  EXPECT_TRUE(daemon.started.empty());
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{21", t0);
  EXPECT_EQ(daemon.sent.back(), ":OZ1ABC   :ack21") << "the limit holds for real questions after them";
  EXPECT_TRUE(daemon.started.empty());
}

// A question's text is read as UTF-8 when it is (APRS clients send it so),
// as windows-1252 otherwise: what is looked up is windows-1252 either way.
TEST_F(ListenerTest, AQuestionInUtf8OrWindows1252IsLookedUpInWindows1252) {
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz \xC3\xA6\xE2\x82\xAC\xE2\x88\x9E{1", t0);  // "æ€∞"
  ASSERT_TRUE(daemon.running);
  EXPECT_EQ(daemon.running->heard, "oz7xyz \xE6\x80?") << "∞ is not in windows-1252";
  Answered(t0);
  Hear("OZ2DEF", ":OZ9QTH   :oz7xyz \xE6{1", t0);
  EXPECT_EQ(daemon.running->heard, "oz7xyz \xE6");
}

// "?" or "help" (any case, spaces around) is answered by velmod itself: an
// ack and one numbered message telling how to ask, on the link it came by;
// no lookup, and the sender's limit counts it.
TEST_F(ListenerTest, AQuestionOfHowToAskIsAnsweredWithoutALookup) {
  const std::string how = ":OZ1ABC   :" + std::string(HowToAskText) + "{";
  FromAprsIs("OZ1ABC", ":OZ9QTH   : Help {1", t0);
  EXPECT_EQ(daemon.sent, (std::vector<std::string>{":OZ1ABC   :ack1", how + "1"}));
  EXPECT_EQ(daemon.sent_via, (std::vector<std::string>{"APRS-IS", "APRS-IS"}));
  Hear("OZ1ABC", ":OZ9QTH   :?", t0);
  EXPECT_EQ(daemon.sent.back(), how + "2") << "unnumbered: answered, not acknowledged";
  for (int i = 3; i <= 6; ++i) FromAprsIs("OZ1ABC", ":OZ9QTH   :HELP{" + std::to_string(i), t0);
  EXPECT_EQ(daemon.sent.size(), 3u + 4u + 1u) << "told twice in 30 minutes, then acknowledged; the sixth is past the "
                                                 "sender's limit, which it is told";
  EXPECT_EQ(daemon.sent[3], ":OZ1ABC   :ack3");
  EXPECT_TRUE(daemon.started.empty());
  EXPECT_LE(std::string(HowToAskText).size(), 67u);
  Hear("OZ2DEF", ":OZ9QTH   :helpful{1", t0);
  EXPECT_TRUE(daemon.started.empty()) << "no call sign: not looked up";
  EXPECT_EQ(daemon.sent.back(), ":OZ2DEF   :" + std::string(HowToAskText) + "{1") << "told how to ask";
}

// "?" from many askers: every frame velmod sends for it, its ack included,
// counts in its link's share (half the radio budget, 6 a minute); past it
// none is taken (nor acknowledged) until the minute frees room, and no
// lookup is held back: the queue is the lookups'. Each goes out on the
// radio port it came on; another port has a share of its own.
TEST_F(ListenerTest, HowToAskIsBoundedByItsLinksShareAndHoldsNoLookupBack) {
  for (int i = 0; i < 100; ++i) {
    HearOn(EngineLink().OnPort(2), "OZ" + std::to_string(i) + "AB", ":OZ9QTH   :?{1", t0);
  }
  EXPECT_EQ(daemon.sent.size(), limits.no_lookup_frames_radio) << "an ack and the answer for each taken";
  EXPECT_EQ(daemon.ports, std::vector<int>(daemon.sent.size(), 2));
  EXPECT_EQ(std::count(daemon.not_taken.begin(), daemon.not_taken.end(), NotTakenReason::ChannelShare), 97);
  HearOn(EngineLink().OnPort(2), "OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0);
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz7xyz"}) << "a lookup is taken";
  HearOn(EngineLink().OnPort(1), "OZ2DEF", ":OZ9QTH   :?{1", t0);
  EXPECT_EQ(daemon.sent.back(), ":OZ2DEF   :" + std::string(HowToAskText) + "{1") << "another port's own share";
  HearOn(EngineLink().OnPort(2), "OZ99AB", ":OZ9QTH   :?{1", t0 + std::chrono::seconds(60));
  EXPECT_EQ(daemon.sent.back(), ":OZ99AB   :" + std::string(HowToAskText) + "{1") << "a minute on, room again";
}

TEST_F(ListenerTest, SenderLimitWithinItsWindow) {
  // Five questions taken in ten minutes; the sixth waits for the window.
  // Five questions taken in ten minutes; the sixth is acknowledged and
  // answered with the limit, and its sender's retry waits for the window.
  for (int i = 1; i <= 5; ++i) {
    Hear("OZ1ABC", ":OZ9QTH   :oz1kk" + std::to_string(i) + "{" + std::to_string(i), t0 + std::chrono::minutes(i));
  }
  Hear("OZ1ABC", ":OZ9QTH   :oz1kk6{6", t0 + std::chrono::minutes(6));
  ASSERT_EQ(daemon.sent.size(), 7u);
  EXPECT_EQ(daemon.sent[5], ":OZ1ABC   :ack6") << "acknowledged, so that the client stops sending it";
  EXPECT_EQ(daemon.sent[6], ":OZ1ABC   :QTH: at most 5 questions per 10 min; ask again in 5 min{1")
      << "the first question counted leaves the window 5 minutes on";
  EXPECT_TRUE(Reported("question from OZ1ABC for oz1kk6 not taken (acknowledged): 5 questions within 10 min from "
                       "OZ1ABC already, told when to ask again"));
  EXPECT_EQ(daemon.not_taken, std::vector<NotTakenReason>{NotTakenReason::SenderLimit});
  Hear("OZ1ABC", ":OZ9QTH   :oz1kk6{6", t0 + std::chrono::minutes(6) + std::chrono::seconds(3));
  EXPECT_EQ(daemon.sent.size(), 7u) << "a digipeated copy: no second ack";
  Hear("OZ2DEF", ":OZ9QTH   :oz1ot{1", t0);
  EXPECT_EQ(daemon.sent.back(), ":OZ2DEF   :ack1") << "other senders are not held back";
  Hear("OZ1ABC", ":OZ9QTH   :oz1kk7{7", t0 + std::chrono::minutes(8));
  EXPECT_EQ(daemon.sent.back(), ":OZ1ABC   :ack7") << "still past the limit: acknowledged, not told again";
  EXPECT_EQ(daemon.started.size(), 1u);
  Hear("OZ1ABC", ":OZ9QTH   :oz1kk6{6", t0 + std::chrono::minutes(11));
  EXPECT_EQ(daemon.sent.back(), ":OZ1ABC   :ack6") << "taken once the first question left the window";
  EXPECT_TRUE(Reported("question heard from OZ1ABC on radio: oz1kk6"));
}

TEST_F(ListenerTest, ThirdPartyQuestionsAreAnsweredToTheInnerSender) {
  struct Case {
    std::string info;
    std::string started;  // empty: not a question
    std::string ack;
  } cases[] = {
      {"}OZ1ABC>APRS,TCPIP,OZ1IGT*::OZ9QTH   :oz7xyz{5", "OZ1ABC oz7xyz", ":OZ1ABC   :ack5"},
      {"}OZ2DEF-9>APRS,TCPIP*::OZ9QTH   :oz7xyz u", "OZ2DEF-9 oz7xyz u", ""},
      {"}OZ1IGT>APRS,TCPIP*:}OZ3GHI>APRS,TCPIP*::OZ9QTH   :oz2kb{7", "OZ3GHI oz2kb", ":OZ3GHI   :ack7"},  // nested
      {"}OZ9QTH>APRS,TCPIP*::OZ9QTH   :oz7xyz{8", "", ""},         // our own call inside
      {"}oz9qth>APRS::OZ9QTH   :oz7xyz{8", "", ""},                // in any case
      {"}OZ1ABC::OZ9QTH   :oz7xyz{9", "", ""},                     // no destination
      {"}>APRS::OZ9QTH   :oz7xyz{9", "", ""},                      // no source
      {"}OZ1ABCDEFGH>APRS::OZ9QTH   :oz7xyz{9", "", ""},           // a source no addressee can hold
      {"}OZ1 ABC>APRS::OZ9QTH   :oz7xyz{9", "", ""},               // a space in the header
      {"}OZ1ABC>APRS", "", ""},                                     // no packet at all
      {"}OZ1>A:}OZ2>A:}OZ3>A:}OZ4>A::OZ9QTH   :deep{1", "", ""},   // nested deeper than gateways go
  };
  for (const auto& c : cases) {
    FakeDaemon fresh;
    AnswerScheduler fresh_scheduler{station, fresh};
    fresh.scheduler = &fresh_scheduler;
    Listener one{station, fresh};
    fresh.Carry(one.OnPacket(aprs::Packet{"OZ1IGT", "APRS", {}, c.info}, EngineLink(), t0, {}), t0);
    EXPECT_EQ(fresh.started, c.started.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.started})
        << c.info;
    EXPECT_EQ(fresh.sent, c.ack.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.ack}) << c.info;
  }
}

TEST_F(ListenerTest, UnnumberedCopiesWithinHalfAMinuteAreOneQuestion) {
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz", t0);
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz", t0 + std::chrono::seconds(1));   // digipeated copy
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz", t0 + std::chrono::seconds(29));
  Hear("OZ2DEF", ":OZ9QTH   :oz7xyz", t0 + std::chrono::seconds(2));   // another sender
  while (daemon.running) Answered(t0 + std::chrono::seconds(31));
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1ABC oz7xyz", "OZ2DEF oz7xyz"}));
  EXPECT_TRUE(daemon.sent.empty()) << "no number, no ack";
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz", t0 + std::chrono::seconds(31));
  EXPECT_EQ(daemon.started.size(), 3u) << "after the window it is asked again";
}

TEST_F(ListenerTest, WhileTheSettingsAreInvalidNothingIsTakenNorAcknowledged) {
  listener.PauseTaking("rcommand/rcsetup.txt: has 2 lines");
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  EXPECT_TRUE(daemon.sent.empty());
  EXPECT_TRUE(daemon.started.empty());
  EXPECT_EQ(daemon.not_taken, std::vector<NotTakenReason>{NotTakenReason::CannotAnswer});
  listener.ResumeTaking();
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0 + std::chrono::seconds(30));
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC   :ack1"}) << "the sender's retry is taken";
}

TEST_F(ListenerTest, StationCallChangesWithTheSettings) {
  station.call_sign = Call("OZ9QTH-1");
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  EXPECT_TRUE(daemon.started.empty());
  Hear("OZ1ABC", ":OZ9QTH-1 :oz1aa{1", t0);
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz1aa"});
  EXPECT_EQ(daemon.last_asked_of, "OZ9QTH-1") << "answered from the call it was asked of";
}

}  // namespace
