// velmod whole, on a simulated Env, with its radio a KISS TNC, and with a
// link whose peer is slow to take what velmod sends when it stops.
#include <gtest/gtest.h>
#include <signal.h>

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
  options_.kiss.enabled = true;
  options_.kiss.host = "127.0.0.1";
  options_.kiss.port = "8001";
  env_.Listen("127.0.0.1", "8001");
  options_.engine_enabled = true;
  daemon_ = std::make_unique<velmod_runtime::VelmodDaemon>(
      env_, *station_folder::ReadStationIdentity(fixture_.station), options_, "/opt/velmo", fixture_.station, lock_->identity());
  daemon_->Start();
  Run(10ms);
  EXPECT_TRUE(env_.Accepted("127.0.0.1", "8000").empty()) << "no AGW engine";
  auto& tnc = *env_.LastAccepted("127.0.0.1", "8001");
  tnc.Say(engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ1ABC-7", {"APRS", {"WIDE1-1"}}, ":OZ9QTH   :oz7xyz{12")));
  Run(10ms);
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  EXPECT_EQ(tnc.Heard(), engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :ack12")));
  VelmoAnswers("OZ1ABC-7", "answer{5");
  Run(10ms);
  const std::string answer = engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", path, ":OZ1ABC-7 :answer{5"));
  EXPECT_EQ(tnc.Heard(), answer + answer);
  VelmoEnds(0);
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
  EXPECT_EQ(daemon_->Snapshot().links.front().kind, "KISS over TCP");
}

}  // namespace

namespace {

// What a link still holds for its peer when velmod stops goes out first
// (for a second at most).
TEST_F(VelmodDaemonTest, WhatALinkHoldsGoesOutBeforeVelmodStops) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  Engine().Heard();
  Engine().room = 0;  // the engine is busy a moment
  VelmoAnswers("OZ1ABC", "answer{2");
  Run(10ms);
  VelmoEnds(0);
  env_.Raise(SIGTERM);
  Run(100ms);
  EXPECT_TRUE(daemon_->Turn()) << "still sending";
  Engine().room = static_cast<std::size_t>(-1);
  Run(10ms);
  EXPECT_FALSE(daemon_->Turn());
  EXPECT_EQ(Frames(Engine().Heard()).size(), 2u) << "both copies went out before velmod stopped";
}

// An engine whose kernel takes velmo's answer while the engine itself takes
// nothing: the link is lost, and both copies are said as not sent and
// counted, not passed off as answered on the air.
TEST_F(VelmodDaemonTest, AnAnswerThePeerNeverTookIsSaidAsNotSent) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  ASSERT_EQ(Frames(Engine().Heard()).size(), 1u) << "the ack, taken";
  Engine().taking = false;
  VelmoAnswers("OZ1ABC", "answer{2");
  Run(10ms);
  VelmoEnds(0);
  Run(70s);
  EXPECT_EQ(Logged("a copy of the answer to OZ1ABC not sent over radio: the link was lost"), 2);
  EXPECT_EQ(daemon_->Snapshot().not_sent_total, 2u);
  EXPECT_EQ(Logged("engine link lost"), 1);
}

}  // namespace
