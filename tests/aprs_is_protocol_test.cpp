// velmod's APRS-IS link against servers played by the test in simulated
// time: the login and its answer, lines that are no packet, and servers
// that stall, dribble, stream, stop reading, answer for another call or
// never resolve.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/fake_env.h"
#include "tests/link_recorder.h"
#include "velmod/links/aprs_is_protocol.h"

namespace {

using namespace std::chrono_literals;
using velmod_runtime::Link;

base::Status Send(Link& link, const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  return link.Send(testing_support::FrameOf(aprs::Packet::Through(from, path, info)));
}

class AprsIsLinkTest : public ::testing::Test {
 protected:
  AprsIsLinkTest() {
    setting_.enabled = true;
    setting_.host = "aprs.example";
    setting_.port = "14580";
    setting_.passcode = 13023;
    env_.Listen("aprs.example", "14580");
  }
  std::unique_ptr<Link> Make(const std::string& call) {
    links_.station.call_sign = *aprs::CallSign::Parse(call);
    auto link = velmod_runtime::MakeAprsIsLink(env_, setting_, links_.station, "1.2", links_);
    link->Start();
    env_.RunFor(10ms);
    return link;
  }
  testing_support::FakePeer& Server() { return *env_.LastAccepted("aprs.example", "14580"); }
  std::size_t Connections() { return env_.Accepted("aprs.example", "14580").size(); }
  int Said(const std::string& part) const { return links_.Said(part); }

  testing_support::FakeEnv env_;
  velmod_runtime::AprsIsSetting setting_;
  testing_support::LinkRecorder links_;
};

TEST_F(AprsIsLinkTest, LogsInTakesPacketsAndSkipsWhatIsNone) {
  setting_.filter = "m/50";
  auto link = Make("OZ9QTH-10");
  EXPECT_EQ(Server().Heard(), "user OZ9QTH-10 pass 13023 vers velmod 1.2 filter m/50\r\n");
  EXPECT_FALSE(link->CanSend()) << "not before the server verified the login";
  EXPECT_FALSE(Send(*link, "OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :ack1"));

  Server().Say("# aprsc 2.1.14\r\n# logresp OZ9QTH-10 verified, server T2TEST\n");
  Server().Say("not a packet at all\r" + std::string(600, 'x') + "\r\n# keepalive\r\n");
  Server().Say("OZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH-10:oz7xyz{12\r\n");
  env_.RunFor(10ms);
  EXPECT_TRUE(link->CanSend());
  EXPECT_EQ(links_.packets, std::vector<std::string>{"OZ1ABC :OZ9QTH-10:oz7xyz{12"});
  const auto status = link->status();
  EXPECT_EQ(status.server, "T2TEST");
  EXPECT_EQ(status.login, "verified");
  EXPECT_EQ(status.skipped, 2u) << "the malformed line and the overlong one";
  EXPECT_EQ(status.frames_in, 5u);

  ASSERT_TRUE(Send(*link, "OZ9QTH-10", {"APRS", {"WIDE2-2"}}, ":OZ1ABC   :ack12"));
  EXPECT_EQ(Server().Heard(), "OZ9QTH-10>APZVLM,TCPIP*::OZ1ABC   :ack12\r\n")
      << "its own tocall and TCPIP*, whatever the radio path";
  EXPECT_FALSE(Send(*link, "OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :" + std::string(500, 'a')))
      << "longer than 510 bytes";
  EXPECT_FALSE(Send(*link, "OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :a\r\nOZ9QTH>X:injected"));
  for (const auto& line : links_.reports) EXPECT_EQ(line.find("13023"), std::string::npos) << line;
}

TEST_F(AprsIsLinkTest, UnverifiedIsSaidOnceAndNothingIsSent) {
  auto link = Make("OZ9QTH");
  Server().Say("# logresp OZ9QTH unverified, server T2TEST\r\n");
  env_.RunFor(10ms);
  EXPECT_FALSE(link->CanSend());
  EXPECT_NE(link->WhyNotSending().find("unverified"), std::string::npos);
  EXPECT_FALSE(Send(*link, "OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack1"));
  // The server closes; the link comes back and is unverified again: not said twice.
  Server().closed = true;
  env_.RunFor(2s);
  ASSERT_EQ(Connections(), 2u);
  Server().Say("# logresp OZ9QTH unverified, server T2TEST\r\n");
  env_.RunFor(10ms);
  EXPECT_EQ(Said("did not verify"), 1);
}

// What a server must do to keep the link: answer the login for our call in
// 30 s, and send a complete line every 120 s. Each failure drops the link
// and makes it again after a backoff, one connection at a time.
TEST_F(AprsIsLinkTest, AServerThatDoesNotKeepToTheProtocolIsDropped) {
  auto link = Make("OZ9QTH");
  Server().Say("# logresp OZ1XYZ verified, server T2TEST\r\n");  // another client's login
  env_.RunFor(29s);
  EXPECT_FALSE(link->CanSend()) << "an answer for another call verifies nothing";
  EXPECT_EQ(Connections(), 1u);
  env_.RunFor(1s);
  EXPECT_EQ(Said("APRS-IS not reachable (no answer to the login within 30 s)"), 1) << "never ready";
  env_.RunFor(1s);
  ASSERT_EQ(Connections(), 2u) << "tried again after the backoff";

  Server().Say("# logresp OZ9QTH verified, server T2TEST\r\n");
  env_.RunFor(10ms);
  ASSERT_TRUE(link->CanSend());
  // A byte every few seconds, never a line end: as dead as silence.
  for (int i = 0; i < 40; ++i) {
    Server().Say("#");
    env_.RunFor(3s);
  }
  EXPECT_EQ(Said("APRS-IS link lost (no line from the server for 120 s)"), 1);
  env_.RunFor(2s);
  EXPECT_FALSE(Server().runtime_closed) << "the new connection stands";
  EXPECT_EQ(Connections(), 3u) << "one connection at a time";
}

// A server that streams is read a bounded amount per turn, so the loop
// turns (and the radio is served) while it streams.
TEST_F(AprsIsLinkTest, AStreamingServerIsReadABoundedAmountPerTurn) {
  auto link = Make("OZ9QTH");
  std::string flood;
  while (flood.size() < 1000000) flood += "OZ1ABC>APRS,TCPIP*::OZ5XYZ   :traffic for someone else\r\n";
  Server().Say(flood);
  int turns = 0;
  while (!Server().to_runtime.empty() && turns < 1000) {
    const auto before = Server().to_runtime.size();
    ASSERT_TRUE(env_.RunOnce(nullptr).ok());
    EXPECT_LE(before - Server().to_runtime.size(), velmod_runtime::LinkStreamLimits.max_read_per_turn);
    ++turns;
  }
  EXPECT_GE(turns, 60);
  EXPECT_TRUE(Server().to_runtime.empty());
}

// A server that stops reading: what is sent waits in a bounded buffer;
// past it the link is dropped and the send is an error, never a wait.
TEST_F(AprsIsLinkTest, AServerThatStopsReadingIsDroppedWhenTheBufferIsFull) {
  auto link = Make("OZ9QTH");
  Server().Say("# logresp OZ9QTH verified, server T2TEST\r\n");
  env_.RunFor(10ms);
  Server().room = 0;
  int sent = 0;
  while (Send(*link, "OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack" + std::to_string(sent))) ++sent;
  EXPECT_GT(sent, 1000);
  EXPECT_LT(sent, 3000);
  EXPECT_FALSE(link->CanSend());
  EXPECT_EQ(Said("APRS-IS link lost (the peer takes no data"), 1);
}

// A name that never resolves (the name server does not answer) runs into
// the connection's time limit; the loop goes on meanwhile.
TEST_F(AprsIsLinkTest, ANameThatNeverResolvesIsGivenUpAfterItsTimeLimit) {
  setting_.host = "silent.example";
  auto link = Make("OZ9QTH");
  env_.RunFor(9s);
  EXPECT_EQ(Said("not reachable"), 0);
  env_.RunFor(1s);
  EXPECT_EQ(Said("APRS-IS not reachable (cannot connect to silent.example port 14580"), 1);
  EXPECT_NE(link->status().problem.find("no answer in time"), std::string::npos) << link->status().problem;
  env_.RunFor(12s);
  EXPECT_EQ(env_.connect_attempts, 2) << "one attempt at a time, after the backoff";
}

}  // namespace
