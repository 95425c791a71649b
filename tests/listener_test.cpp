#include <gtest/gtest.h>

#include "aprs/aprs_message.h"
#include "aprs/ax25_frame.h"
#include "station/request_file.h"
#include "velmod/listener.h"
#include "velmod/question.h"
#include "os/velmo_process.h"

namespace {

using namespace aprs;
using namespace station;
using namespace velmod;

// An AX.25 address field: characters shifted left, SSID byte with the end mark.
std::string Address(const std::string& call, int ssid, bool last) {
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

std::string UiFrame(const std::string& info) {
  return Address("APRS", 0, false) + Address("OZ1ABC", 7, false) + Address("WIDE1", 1, true) + "\x03\xF0" + info;
}

TEST(Ax25, DecodesAddressesSsidsAndDigipeaters) {
  const auto frame = DecodeRawFrameData(std::string(1, '\0') + UiFrame(":OZ9QTH   :hi{1"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->destination, "APRS");
  EXPECT_EQ(frame->source, "OZ1ABC-7");
  EXPECT_EQ(frame->digipeaters, std::vector<std::string>{"WIDE1-1"});
  EXPECT_TRUE(frame->is_ui());
  EXPECT_EQ(frame->info, ":OZ9QTH   :hi{1");
}

TEST(Ax25, RefusesMalformedFrames) {
  const std::string good = UiFrame("x");
  const std::string bad[] = {
      "",
      good.substr(0, 13),                                             // cut inside an address
      Address("APRS", 0, true) + "\x03\xF0",                          // one address only
      Address("APRS", 0, false) + Address("OZ1ABC", 0, false),        // no end mark, no control
      Address("AP RS", 0, false) + Address("OZ1ABC", 0, true) + "\x03\xF0",  // space inside a call
      Address("apr", 0, false) + Address("OZ1ABC", 0, true) + "\x03\xF0",    // lower case
      Address("APRS", 0, false) + Address("OZ1ABC", 0, true),                // no control and PID
  };
  for (const auto& bytes : bad) EXPECT_FALSE(DecodeAx25(bytes).has_value());
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += Address("WIDE", 1, i == 10);
  EXPECT_FALSE(DecodeAx25(eleven + "\x03\xF0").has_value()) << "more than eight digipeaters";
}

TEST(Aprs, ParsesMessages) {
  struct Case {
    std::string info, addressee, text, number;
    bool ack;
  } cases[] = {
      {":OZ9QTH   :oz7xyz u{12", "OZ9QTH", "oz7xyz u", "12", false},
      {":OZ9QTH   :oz7xyz{AB}CD", "OZ9QTH", "oz7xyz", "AB", false},    // reply-ack form
      {":OZ9QTH   :oz7xyz", "OZ9QTH", "oz7xyz", "", false},            // no number
      {":OZ9QTH   :a{b{123456", "OZ9QTH", "a{b{123456", "", false},    // too long: no number
      {":OZ9QTH   :oz7xyz{12\n", "OZ9QTH", "oz7xyz", "12", false},     // trailing line end
      {":OZ9QTH   :ack12", "OZ9QTH", "ack12", "", true},
      {":OZ9QTH   :rej7", "OZ9QTH", "rej7", "", true},
      {":OZ9QTH-10:ackable{3", "OZ9QTH-10", "ackable", "3", false},
  };
  for (const auto& c : cases) {
    const auto m = ParseAprsMessage(c.info);
    ASSERT_TRUE(m) << c.info;
    EXPECT_EQ(m->addressee, c.addressee) << c.info;
    EXPECT_EQ(m->text, c.text) << c.info;
    EXPECT_EQ(m->number.value_or(""), c.number) << c.info;
    EXPECT_EQ(m->is_ack_or_reject, c.ack) << c.info;
  }
  for (const std::string not_message : {"!5520.00N/01020.00E-", ":OZ9QTH:short", ":OZ9QTH   x"}) {
    EXPECT_FALSE(ParseAprsMessage(not_message)) << not_message;
  }
  EXPECT_EQ(AckMessage("OZ1ABC-7", "12"), ":OZ1ABC-7 :ack12");
  EXPECT_EQ(ParseQuestion("  oz7xyz   U extra").key, "oz7xyz");
  EXPECT_TRUE(ParseQuestion("oz7xyz U").long_form);
  EXPECT_FALSE(ParseQuestion("oz7xyz uu").long_form);
}

TEST(RequestFile, HeardTextCannotChangeItsLayout) {
  const std::string text = RequestFileText({"OZ1ABC-7", ";evil\r\nline\x01", "", true, "2026-12-16 14:41:00"});
  EXPECT_EQ(text,
            "; Written by velmod for one question heard on the air.\r\n"
            "; Data lines: asking station, question as heard, extra path, reply style, time heard.\r\n"
            "OZ1ABC-7\r\n ;evil??line?\r\n\r\nu\r\n2026-12-16 14:41:00\r\n;\r\n;\r\n;\r\n");
}

struct FakeActions : ListenerActions {
  std::vector<std::string> sent, started, reports;
  int stops = 0, kills = 0;
  int failing_starts = 0;  // this many StartVelmo calls fail first
  bool SendMessage(const std::string& info) override {
    sent.push_back(info);
    return true;
  }
  bool StartVelmo(const HeardQuestion& q) override {
    if (failing_starts > 0) {
      --failing_starts;
      return false;
    }
    started.push_back(q.sender + " " + q.key + (q.long_form ? " u" : ""));
    return true;
  }
  void StopVelmo(bool force) override { ++(force ? kills : stops); }
  void Report(const std::string& line) override { reports.push_back(line); }
};

class ListenerTest : public ::testing::Test {
 protected:
  void Hear(const std::string& source, const std::string& info, TimePoint at) {
    Ax25Frame frame;
    frame.destination = "APRS";
    frame.source = source;
    frame.control = 0x03;
    frame.pid = 0xF0;
    frame.info = info;
    listener.OnFrame(frame, at, "now");
  }
  FakeActions actions;
  Listener listener{"oz9qth", actions};
  TimePoint t0 = std::chrono::steady_clock::now();
};

TEST_F(ListenerTest, AcknowledgesAndAnswersOnce) {
  Hear("OZ1ABC-7", ":oz9qth   :oz7xyz u{12", t0);
  EXPECT_EQ(actions.sent, std::vector<std::string>{":OZ1ABC-7 :ack12"});
  EXPECT_EQ(actions.started, std::vector<std::string>{"OZ1ABC-7 oz7xyz u"});
  listener.OnVelmoEnded("ended with status 0", t0);
  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12", t0 + std::chrono::minutes(29));
  EXPECT_EQ(actions.sent.size(), 2u) << "a repeat is acknowledged again";
  EXPECT_EQ(actions.started.size(), 1u) << "but not answered again";
  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12", t0 + std::chrono::minutes(60));
  EXPECT_EQ(actions.started.size(), 2u) << "after the window it is a new question";
}

TEST_F(ListenerTest, IgnoresWhatIsNotAQuestionForUs) {
  Hear("OZ1ABC", ":OZ9QTH   :ack12", t0);
  Hear("OZ1ABC", ":OZ9QTH   :rej3", t0);
  Hear("OZ1ABC", ":OZ9ZZZ   :oz7xyz{1", t0);
  Hear("OZ9QTH", ":OZ9QTH   :oz7xyz{1", t0);  // its own frame
  Hear("OZ1ABC", "!5520.00N/01020.00E-", t0);
  EXPECT_TRUE(actions.sent.empty());
  EXPECT_TRUE(actions.started.empty());
}

TEST_F(ListenerTest, QueuesOneAtATimeAndBounded) {
  for (int i = 0; i < 60; ++i) Hear("OZ1ABC", ":OZ9QTH   :k" + std::to_string(i) + "{" + std::to_string(i) + "}", t0);
  EXPECT_EQ(actions.started, std::vector<std::string>{"OZ1ABC k0"});
  EXPECT_EQ(listener.queued(), MaxQueuedQuestions);
  EXPECT_EQ(actions.sent.size(), 60u) << "dropped questions are acknowledged all the same";
  listener.OnVelmoEnded("ended with status 0", t0);
  EXPECT_EQ(actions.started.back(), "OZ1ABC k1");
}

TEST_F(ListenerTest, StopsAVelmoThatRunsTooLong) {
  Hear("OZ1ABC", ":OZ9QTH   :k{1", t0);
  listener.OnTick(t0 + std::chrono::seconds(59));
  EXPECT_EQ(actions.stops, 0);
  listener.OnTick(t0 + std::chrono::seconds(61));
  EXPECT_EQ(actions.stops, 1);
  listener.OnTick(t0 + std::chrono::seconds(67));
  EXPECT_EQ(actions.kills, 1);
}

TEST_F(ListenerTest, ShutdownDropsTheQueueAndHearsNoMore) {
  Hear("OZ1ABC", ":OZ9QTH   :a{1", t0);
  Hear("OZ1ABC", ":OZ9QTH   :b{2", t0);
  listener.Shutdown();
  Hear("OZ1ABC", ":OZ9QTH   :c{3", t0);
  listener.OnVelmoEnded("ended with status 0", t0);
  EXPECT_EQ(actions.started.size(), 1u);
  EXPECT_FALSE(listener.velmo_running());
}

TEST_F(ListenerTest, AVelmoThatCannotStartIsReportedAndTheQueueMovesOn) {
  actions.failing_starts = 1;
  Hear("OZ1ABC", ":OZ9QTH   :a{1", t0);
  EXPECT_FALSE(listener.velmo_running());
  EXPECT_EQ(actions.reports.back(), "velmo could not be started for OZ1ABC a");
  Hear("OZ1ABC", ":OZ9QTH   :b{2", t0);
  EXPECT_EQ(actions.started, std::vector<std::string>{"OZ1ABC b"});
  EXPECT_TRUE(listener.velmo_running());
}

TEST(VelmoProcess, AProgramThatCannotStartIsAnErrorNamingIt) {
  os::VelmoProcess velmo("/nonexistent/velmo");
  std::string error;
  EXPECT_FALSE(velmo.Start("OZ7XYZ", &error));
  EXPECT_NE(error.find("/nonexistent/velmo"), std::string::npos) << error;
  EXPECT_FALSE(velmo.running());
}

}  // namespace
