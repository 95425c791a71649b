// velmod whole, on a simulated Env, with its radio a KISS TNC, and with a
// link whose peer is slow to take what velmod sends when it stops.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"
#include "tests/velmod_daemon_fixture.h"

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// Through a KISS TNC the ack and both copies of the answer go out as KISS
// frames exactly as through the AGW engine.
TEST_F(VelmodDaemonTest, ThroughAKissTncTheAckAndTheAnswerGoOutAsKissFrames) {
  options_.kiss.resize(1);
  options_.kiss[0].enabled = true;
  options_.kiss[0].host = "127.0.0.1";
  options_.kiss[0].port = "8001";
  env_.Listen("127.0.0.1", "8001");
  daemon_ = std::make_unique<velmod_runtime::VelmodDaemon>(
      env_, *station_folder::ReadStationIdentity(fixture_.station), options_, fixture_.station, lock_->identity());
  daemon_->Start();
  Run(10ms);
  EXPECT_TRUE(env_.Accepted("127.0.0.1", "8000").empty()) << "no AGW engine";
  auto& tnc = *env_.LastAccepted("127.0.0.1", "8001");
  ASSERT_EQ(tnc.Heard(), engine::VersionRequestFrame()) << "asked once whether it is an AGW port";
  tnc.Say(engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ1ABC-7", {"APRS", {"WIDE1-1"}}, ":OZ9QTH   :oz7xyz{12")));
  Run(10ms);
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  const std::string answer =
      engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :OZ7XYZ-Jens-Odense C{1"));
  EXPECT_EQ(tnc.Heard(), engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :ack12")) + answer);
  Run(5s);
  EXPECT_EQ(tnc.Heard(), answer);
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
  EXPECT_EQ(daemon_->Snapshot().links.front().kind, "KISS over TCP");
}

// Two TNCs are two radios: a question heard on the second is acknowledged
// and answered there, and the first hears none of it; a question taken
// while the second is down waits for it, not for the first.
TEST_F(VelmodDaemonTest, EachTncIsALinkOfItsOwnAndAnswersWhatItHeard) {
  options_.kiss.resize(2);
  for (int i = 0; i < 2; ++i) {
    options_.kiss[i].enabled = true;
    options_.kiss[i].tnc = i + 1;
    options_.kiss[i].host = "127.0.0.1";
    options_.kiss[i].port = std::to_string(8001 + i);
    env_.Listen("127.0.0.1", options_.kiss[i].port);
  }
  daemon_ = std::make_unique<velmod_runtime::VelmodDaemon>(
      env_, *station_folder::ReadStationIdentity(fixture_.station), options_, fixture_.station, lock_->identity());
  daemon_->Start();
  Run(10ms);
  auto& first = *env_.LastAccepted("127.0.0.1", "8001");
  auto& second = *env_.LastAccepted("127.0.0.1", "8002");
  ASSERT_EQ(first.Heard(), engine::VersionRequestFrame());
  ASSERT_EQ(second.Heard(), engine::VersionRequestFrame());
  second.Say(engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ1ABC-7", {"APRS", {}}, ":OZ9QTH   :oz7xyz{12")));
  Run(10ms);
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  const std::string answer =
      engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :OZ7XYZ-Jens-Odense C{1"));
  Run(5s);
  EXPECT_EQ(second.Heard(),
            engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :ack12")) + answer + answer);
  EXPECT_TRUE(first.Heard().empty()) << "the first TNC carries nothing of it";
  const auto links = daemon_->Snapshot().links;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].name, "TNC");
  EXPECT_EQ(links[1].name, "TNC 2");
  EXPECT_EQ(links[1].ports.at(0).heard, 1u);
  EXPECT_EQ(links[0].ports.count(0), 0u);
  EXPECT_EQ(Logged("question heard from OZ1ABC-7 on TNC 2: oz7xyz"), 1);
}

// The engine (Dire Wolf on VHF) and a TNC (HF) at once: each question is
// acknowledged and answered on the link it was heard on, and the page and
// the metrics show both, the radio up while either stands.
TEST_F(VelmodDaemonTest, TheEngineAndATncRunTogetherEachAnsweringWhatItHeard) {
  options_.engine_use = velmod_runtime::VelmodOptions::EngineUse::Always;
  options_.kiss.resize(1);
  options_.kiss[0].enabled = true;
  options_.kiss[0].host = "127.0.0.1";
  options_.kiss[0].port = "8001";
  env_.Listen("127.0.0.1", "8001");
  StartDaemon();
  auto& tnc = *env_.LastAccepted("127.0.0.1", "8001");
  ASSERT_EQ(tnc.Heard(), engine::VersionRequestFrame()) << "asked once whether it is an AGW port";
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  tnc.Say(engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ1ABC-7", {"APRS", {}}, ":OZ9QTH   :oz7xyz{12")));
  Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :oz2kb{3"));
  Run(5s);
  const std::string first =
      engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :OZ7XYZ-Jens-Odense C{1"));
  EXPECT_EQ(tnc.Heard(), engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :ack12")) + first + first)
      << "the TNC carries nothing of the engine's question";
  EXPECT_EQ(Frames(Engine().Heard()),
            (std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :ack3", "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :Not in the list.{1",
                                      "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :Not in the list.{1"}))
      << "the engine carries nothing of the TNC's question; the two answers at once, one on each radio";
  const auto snapshot = daemon_->Snapshot();
  ASSERT_EQ(snapshot.links.size(), 2u);
  EXPECT_EQ(snapshot.links[0].name, "engine");
  EXPECT_EQ(snapshot.links[1].name, "TNC");
  EXPECT_EQ(Logged("question heard from OZ1ABC-7 on TNC: oz7xyz"), 1);
  EXPECT_EQ(Logged("question heard from OZ2DEF on radio: oz2kb"), 1);
}

}  // namespace

namespace {

// What a link still holds for its peer when velmod stops goes out first
// (for a second at most).
TEST_F(VelmodDaemonTest, WhatALinkHoldsGoesOutBeforeVelmodStops) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // acknowledged, its lookup under way
  Engine().Heard();
  Engine().room = 0;  // the engine is busy a moment
  Run(6s);
  env_.Raise(SIGTERM);
  Run(100ms);
  EXPECT_TRUE(daemon_->Turn()) << "still sending";
  Engine().room = static_cast<std::size_t>(-1);
  Run(10ms);
  EXPECT_FALSE(daemon_->Turn());
  EXPECT_EQ(Frames(Engine().Heard()).size(), 2u) << "both copies went out before velmod stopped";
}

// An engine whose kernel takes velmo's answer while the engine itself takes
// nothing: the link is lost, and both copies and the resend 31 s after
// them are said as not sent and counted, not passed off as answered on the
// air.
TEST_F(VelmodDaemonTest, AnAnswerThePeerNeverTookIsSaidAsNotSent) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // acknowledged, its lookup under way
  ASSERT_EQ(Frames(Engine().Heard()).size(), 1u) << "the ack, taken";
  Engine().taking = false;
  Run(70s);
  EXPECT_EQ(Logged("a copy of the answer to OZ1ABC not sent over radio: the link was lost"), 3);
  EXPECT_EQ(daemon_->Snapshot().not_sent_total, 3u);
  EXPECT_EQ(Logged("engine link lost"), 1);
}

}  // namespace

namespace {

// A question heard on the engine's port 1 (Dire Wolf's channel 1) is
// acknowledged and answered on port 1, and one heard on port 0 on port 0;
// the port is kept with the question across a restart.
TEST_F(VelmodDaemonTest, AQuestionIsAckedAndAnsweredOnThePortItCameOn) {
  // "ASKER PORT" of each frame to an asker.
  const auto sent = [&] {
    const std::string bytes = Engine().Heard();
    const auto frames = Frames(bytes);
    const auto ports = FramePorts(bytes);
    std::vector<std::string> where;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      where.push_back(frames[i].substr(frames[i].find("::") + 2, 6) + " " + std::to_string(ports[i]));
    }
    std::sort(where.begin(), where.end());
    return where;
  };
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1", 1));
  Run(6s);
  EXPECT_EQ(sent(), (std::vector<std::string>(3, "OZ1ABC 1"))) << "the ack and both copies of the answer";
  Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :oz7xyz{2", 0));
  Engine().Say(Heard("OZ3GHI", ":OZ9QTH   :oz7xyz{3", 3));
  daemon_->Turn();
  EXPECT_EQ(sent(), (std::vector<std::string>{"OZ2DEF 0", "OZ3GHI 3"})) << "the acks";
  daemon_.reset();  // both questions kept, unanswered
  StartDaemon();
  Run(6s);
  EXPECT_EQ(sent(), (std::vector<std::string>{"OZ2DEF 0", "OZ2DEF 0", "OZ3GHI 3", "OZ3GHI 3"}))
      << "each answered on the port it came on, each port's answer at once";
}

}  // namespace
