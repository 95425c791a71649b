// What every link does the same way, whichever its protocol (the AGW
// engine, a KISS TNC over TCP, APRS-IS), against peers played by the test
// in simulated time: a peer that accepts and at once closes is tried again
// less and less often, and a peer whose kernel takes what is sent while the
// peer itself takes nothing is lost, with what waited for it said as not
// sent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/agw_frame.h"
#include "tests/fake_env.h"
#include "tests/link_recorder.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/links/aprs_is_protocol.h"
#include "velmod/links/engine_protocol.h"
#include "velmod/links/kiss_protocol.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeEnv;
using testing_support::FakePeer;
using testing_support::LinkRecorder;
using velmod_runtime::Link;

struct LinkKind {
  const char* name;
  std::function<std::unique_ptr<Link>(FakeEnv&, LinkRecorder&)> make;
  // What the peer says to make the link ready to send.
  std::string ready;
  // What the log calls the link.
  const char* log_name;
  // A packet the peer passes on, as it says it.
  std::string heard;
};

const std::string kPort = "8001";

std::vector<LinkKind> Kinds() {
  return {
      {"engine",
       [](FakeEnv& env, LinkRecorder& links) {
         return velmod_runtime::MakeEngineLink(env, {"127.0.0.1", kPort}, links.station, links);
       },
       testing_support::EngineFrame(engine::FrameKind::Version, std::string(8, '\0')), "engine",
       testing_support::Heard("OZ1ABC", ":OZ5XYZ   :hello{1")},
      {"kiss",
       [](FakeEnv& env, LinkRecorder& links) {
         velmod_runtime::KissSetting setting;
         setting.enabled = true;
         setting.host = "127.0.0.1";
         setting.port = kPort;
         return velmod_runtime::MakeKissLink(env, setting, links.station, links);
       },
       "", "TNC", engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ1ABC", {"APRS", {}}, ":OZ5XYZ   :hello{1"))},
      {"aprs_is",
       [](FakeEnv& env, LinkRecorder& links) {
         return velmod_runtime::MakeAprsIsLink(env, {true, "127.0.0.1", kPort, 13023, ""}, links.station, "1.2",
                                               links);
       },
       "# logresp OZ9QTH verified, server T2TEST\r\n", "APRS-IS",
       "OZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ5XYZ   :hello{1\r\n"},
  };
}

class LinkTest : public ::testing::TestWithParam<LinkKind> {
 protected:
  LinkTest() { env_.Listen("127.0.0.1", kPort); }
  std::unique_ptr<Link> Make() {
    auto link = GetParam().make(env_, links_);
    link->Start();
    env_.RunFor(10ms);
    return link;
  }
  // The peer accepted last, brought to where the link can send.
  FakePeer& ReadyPeer() {
    FakePeer& peer = *env_.LastAccepted("127.0.0.1", kPort);
    peer.answer = testing_support::AnswerVersionRequests;
    peer.Say(GetParam().ready);
    env_.RunFor(10ms);
    return peer;
  }
  std::size_t Connections() { return env_.Accepted("127.0.0.1", kPort).size(); }

  FakeEnv env_;
  LinkRecorder links_;
};

// A peer that accepts and at once closes: 1 s, 2 s, 4 s ... up to 30 s
// between attempts, not one a second forever; a link that then stands a
// minute starts the pauses over.
TEST_P(LinkTest, APeerThatAcceptsAndClosesIsTriedLessAndLessOften) {
  auto link = Make();
  for (int i = 0; i < 600; ++i) {
    if (auto peer = env_.LastAccepted("127.0.0.1", kPort); peer && !peer->closed) {
      peer->Say(GetParam().ready);
      peer->closed = true;
    }
    env_.RunFor(1s);
  }
  // 1+2+4+8+16 s, then every 30 s: 5 + (600 - 31) / 30 attempts.
  EXPECT_GE(Connections(), 20u);
  EXPECT_LE(Connections(), 26u) << "not one a second (600)";

  // Nor does a peer that passes one packet on each time and then closes.
  const auto before_heard = Connections();
  for (int i = 0; i < 600; ++i) {
    if (auto peer = env_.LastAccepted("127.0.0.1", kPort); peer && !peer->closed) {
      peer->Say(GetParam().ready);
      env_.RunFor(100ms);
      peer->Say(GetParam().heard);
      peer->closed = true;
    }
    env_.RunFor(900ms);
  }
  EXPECT_LE(Connections() - before_heard, 21u) << "a heard packet does not start the pauses over";
  EXPECT_GE(links_.packets.size(), 15u) << "the packets were heard";

  // The next peer stays, and the link stands a minute.
  const auto attempts = Connections();
  while (Connections() == attempts) env_.RunFor(100ms);
  ReadyPeer();
  env_.RunFor(61s);
  ASSERT_TRUE(link->status().up);
  const auto before = Connections();
  env_.LastAccepted("127.0.0.1", kPort)->closed = true;
  env_.RunFor(1100ms);
  EXPECT_EQ(Connections(), before + 1) << "after a minute up, the next attempt comes after 1 s";
  ReadyPeer();
  EXPECT_TRUE(link->status().up);
}

// The peer's kernel takes what is sent, the peer takes nothing: within
// env::LostPeerTime the link is lost, and the packet that waited is said
// as not sent; a new link is made.
TEST_P(LinkTest, APeerThatTakesNothingIsLostAndWhatWaitedIsNotSent) {
  auto link = Make();
  FakePeer& peer = ReadyPeer();
  ASSERT_TRUE(link->CanSend());
  (void)peer.Heard();
  ASSERT_TRUE(link->Send(testing_support::FrameOf(aprs::Packet::Through("OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack1"))));
  env_.RunFor(5s);
  EXPECT_TRUE(links_.not_sent.empty()) << "taken";
  peer.taking = false;
  ASSERT_TRUE(link->Send(testing_support::FrameOf(aprs::Packet::Through("OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack2"))));
  env_.RunFor(50s);
  EXPECT_TRUE(link->CanSend()) << "not lost before its time";
  env_.RunFor(11s);
  EXPECT_FALSE(link->status().up);
  // The engine is also asked to answer, and is lost for its silence as
  // soon as for what it did not take.
  const std::string name = GetParam().log_name;
  EXPECT_EQ(links_.Said(name + " link lost (the " + name + " took nothing of what waits for it for 60 s)") +
                links_.Said(name + " link lost (no answer from the engine for 60 s)"),
            1);
  ASSERT_EQ(links_.not_sent.size(), 1u);
  EXPECT_EQ(links_.not_sent[0].rfind(":OZ1ABC   :ack2 (the link was lost", 0), 0u) << links_.not_sent[0];
  env_.RunFor(2s);
  EXPECT_GE(Connections(), 2u);
}

// Every protocol walks the same phases, and only Ready sends: a peer that
// accepts and has not answered its handshake yet (the engine's version,
// the APRS-IS server's verification of the login) takes nothing. A KISS
// TNC has no handshake: Ready once it is open.
TEST_P(LinkTest, EveryProtocolWalksTheSamePhases) {
  using velmod_runtime::LinkPhase;
  env_.Refuse("127.0.0.1", kPort);
  auto link = Make();
  EXPECT_EQ(link->phase(), LinkPhase::Paused) << "refused: waiting to try again";
  EXPECT_FALSE(link->status().up);
  const auto refused = link->Send(testing_support::FrameOf(aprs::Packet::Through("OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack1")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), base::ErrorKind::Unavailable) << "a link that is not ready: later it may";
  env_.Listen("127.0.0.1", kPort);
  env_.RunFor(1s);
  const std::string kind = GetParam().name;
  EXPECT_EQ(link->phase(), kind == "kiss" ? LinkPhase::Ready : LinkPhase::Handshaking);
  EXPECT_EQ(link->CanSend(), kind == "kiss");
  EXPECT_EQ(link->status().up, kind == "kiss") << "up means ready, for every protocol";
  FakePeer& peer = ReadyPeer();
  EXPECT_EQ(link->phase(), LinkPhase::Ready);
  EXPECT_TRUE(link->CanSend());
  EXPECT_TRUE(link->status().up);
  peer.closed = true;
  env_.RunFor(10ms);
  EXPECT_EQ(link->phase(), LinkPhase::Paused);
  EXPECT_FALSE(link->CanSend());
  env_.RunFor(2s);
  ReadyPeer();
  EXPECT_EQ(link->phase(), LinkPhase::Ready);
  EXPECT_TRUE(link->restored());
}

INSTANTIATE_TEST_SUITE_P(EveryProtocol, LinkTest, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<LinkKind>& info) { return info.param.name; });

// An engine that stops answering (its loop hung while its kernel still
// takes bytes) is asked its version after 30 s of quiet and lost at 60 s;
// one that answers is kept.
TEST(EngineLinkTest, AnEngineThatStopsAnsweringIsLost) {
  FakeEnv env;
  LinkRecorder links;
  env.Listen("127.0.0.1", kPort);
  auto link = velmod_runtime::MakeEngineLink(env, {"127.0.0.1", kPort}, links.station, links);
  link->Start();
  env.RunFor(10ms);
  FakePeer& engine = *env.LastAccepted("127.0.0.1", kPort);
  engine.Say(testing_support::EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
  engine.answer = testing_support::AnswerVersionRequests;
  env.RunFor(10min);
  EXPECT_TRUE(link->CanSend()) << "an engine that answers the probe stays";
  engine.answer = nullptr;
  (void)engine.Heard();
  env.RunFor(31s);
  EXPECT_EQ(testing_support::Frames(engine.Heard()), std::vector<std::string>{"R :"}) << "asked after 30 s of quiet";
  env.RunFor(30s);
  EXPECT_FALSE(link->CanSend());
  EXPECT_EQ(links.Said("engine link lost (no answer from the engine for 60 s)"), 1);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using testing_support::FakeEnv;
using testing_support::FakePeer;

// velmod pointed at a port where something listens but no AGW engine
// answers (Dire Wolf's KISS port, most often): said so, with the two
// settings that fit.
TEST(EngineLinkTest, APortThatIsNoAgwEngineIsSaidWithTheSettingsThatFit) {
  FakeEnv env;
  LinkRecorder links;
  env.Listen("127.0.0.1", kPort);
  auto link = velmod_runtime::MakeEngineLink(env, {"127.0.0.1", kPort}, links.station, links);
  link->Start();
  env.RunFor(4s);
  EXPECT_FALSE(link->CanSend());
  EXPECT_EQ(links.Said("engine not reachable (something listens at 127.0.0.1:" + std::string(kPort) +
                       " but does not speak AGW: no answer to the version request in 3 s. Is it a KISS port"),
            1);
  EXPECT_EQ(links.Said("Set AGWPE_PORT to the engine's AGW port (Dire Wolf's AGWPORT, 8000 by default), or "
                       "VELMOD_KISS=127.0.0.1:" + std::string(kPort) + " to speak KISS there"),
            1);
}

}  // namespace
