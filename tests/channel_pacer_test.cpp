// One radio channel's pace: at most the budget's frames a minute, never two
// within its gap, answers' copies first, then replies, then resends (at most
// half the budget), the oldest first in each, a copy that waits already
// not queued twice, a frame no longer wanted dropped, and what waits
// bounded. Simulated time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmod/air/channel_pacer.h"

namespace {

using namespace std::chrono_literals;
using velmod::ChannelPacer;
using velmod::FrameKind;
using velmod::OutgoingFrame;
using velmod::TimePoint;

OutgoingFrame Part(const std::string& to, const std::string& number, TimePoint since,
                   FrameKind kind = FrameKind::Resend) {
  return {kind, velmod::EngineLink(), {"OZ9QTH", "APRS", {}, ":" + to + ":x{" + number}, *aprs::CallSign::Parse(to), number, since};
}

// When each frame goes, letting the pacer out every 100 ms for `span`.
std::vector<double> Drain(ChannelPacer& pacer, TimePoint start, std::chrono::seconds span) {
  std::vector<double> at;
  for (auto now = start; now < start + span; now += 100ms) {
    while (pacer.Take(now)) at.push_back(std::chrono::duration<double>(now - start).count());
  }
  return at;
}

TEST(ChannelPacer, TwelveAMinuteNeverTwoWithinThreeSeconds) {
  ChannelPacer pacer;
  const TimePoint t0{};
  for (int i = 0; i < 60; ++i) pacer.Add(Part("OZ1ABC", std::to_string(i), t0, FrameKind::Answer));
  const auto at = Drain(pacer, t0, 300s);
  ASSERT_EQ(at.size(), 60u) << "all go in the end";
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 3.0 - 1e-9) << i;
  for (std::size_t i = 12; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 12], 60.0 - 1e-9) << i;
  EXPECT_DOUBLE_EQ(at[0], 0.0) << "the first at once";
}

TEST(ChannelPacer, TheOldestGoesFirstAndACopyThatWaitsIsNotQueuedTwice) {
  ChannelPacer pacer;
  const TimePoint t0{};
  pacer.Add(Part("OZ1ABC", "7", t0 + 20s));
  pacer.Add(Part("OZ2DEF", "1", t0 + 5s));
  pacer.Add(Part("OZ3GHI", "1", t0 + 10s));
  EXPECT_TRUE(pacer.Add(Part("OZ2DEF", "1", t0 + 30s)).empty()) << "the same message to the same asker: no loss";
  EXPECT_EQ(pacer.waiting(), 3u) << "not queued twice";
  pacer.Add(Part("OZ3GHI", "2", t0 + 10s));
  std::vector<std::string> order;
  for (auto now = t0 + 30s; pacer.waiting() > 0; now += 1s) {
    if (auto frame = pacer.Take(now)) order.push_back(frame->to->text() + " " + frame->number);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"OZ2DEF 1", "OZ3GHI 1", "OZ3GHI 2", "OZ1ABC 7"}));
}

TEST(ChannelPacer, AFrameDroppedNeverGoesAndTheNextSaysWhenItMay) {
  ChannelPacer pacer({6, 5s});
  const TimePoint t0{};
  EXPECT_FALSE(pacer.NextAt(t0)) << "nothing waits";
  pacer.Add(Part("OZ1ABC", "1", t0));
  pacer.Add(Part("OZ1ABC", "2", t0));
  ASSERT_TRUE(pacer.Take(t0));
  EXPECT_EQ(*pacer.NextAt(t0), t0 + 5s) << "the gap set";
  const auto dropped = pacer.Drop([](const OutgoingFrame& f) { return f.number == "2"; });
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_FALSE(pacer.Take(t0 + 10s)) << "acknowledged while it waited: it never goes";
  // No budget at all (APRS-IS): everything at once.
  ChannelPacer open({0, 0s});
  for (int i = 0; i < 30; ++i) open.Add(Part("OZ1ABC", std::to_string(i), t0));
  int at_once = 0;
  while (open.Take(t0)) ++at_once;
  EXPECT_EQ(at_once, 30);
}

// A new answer never waits behind replies or resends: answers' copies go
// first, then velmod's replies, then resends, each oldest first.
TEST(ChannelPacer, AnswersGoFirstThenRepliesThenResends) {
  ChannelPacer pacer;
  const TimePoint t0{};
  pacer.Add(Part("OZ1ABC", "1", t0, FrameKind::Resend));
  pacer.Add(Part("OZ2DEF", "1", t0 + 1s, FrameKind::Reply));
  pacer.Add(Part("OZ3GHI", "1", t0 + 2s, FrameKind::Answer));
  pacer.Add(Part("OZ4JKL", "1", t0 + 3s, FrameKind::Reply));
  pacer.Add(Part("OZ5MNO", "1", t0 + 4s, FrameKind::Answer));
  std::vector<std::string> order;
  for (auto now = t0 + 5s; pacer.waiting() > 0; now += 1s) {
    if (auto frame = pacer.Take(now)) order.push_back(frame->to->text());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"OZ3GHI", "OZ5MNO", "OZ2DEF", "OZ4JKL", "OZ1ABC"}));
}

// Resends leave a quarter of the budget in any minute (at least two
// frames) to answers that come meanwhile.
TEST(ChannelPacer, ResendsLeaveAQuarterOfTheBudgetToAnswers) {
  EXPECT_EQ(velmod::ResendShare({12, 3s}), 9);
  EXPECT_EQ(velmod::ResendShare({4, 3s}), 2);
  EXPECT_EQ(velmod::ResendShare({120, 500ms}), 90);
  ChannelPacer pacer;
  const TimePoint t0{};
  for (int i = 0; i < 30; ++i) pacer.Add(Part("OZ1ABC", std::to_string(i), t0));
  const auto at = Drain(pacer, t0, 120s);
  ASSERT_EQ(at.size(), 18u) << "9 a minute of the 12";
  for (std::size_t i = 9; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 9], 60.0 - 1e-9) << i;
  // An answer that comes while resends wait goes at once, the gap kept.
  ChannelPacer busy;
  for (int i = 0; i < 30; ++i) busy.Add(Part("OZ1ABC", std::to_string(i), t0));
  Drain(busy, t0, 30s);
  busy.Add(Part("OZ2DEF", "1", t0 + 30s, FrameKind::Answer));
  const auto answer = busy.Take(t0 + 30s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->to->text(), "OZ2DEF");
}

// What waits is bounded: past MaxWaiting the last to go is dropped and
// handed back: the newest resend, else the newest reply, else the newest
// answer's copy.
TEST(ChannelPacer, WhatWaitsIsBoundedAndTheLastToGoIsDropped) {
  ChannelPacer pacer;
  const TimePoint t0{};
  const auto max = ChannelPacer::MaxWaiting;
  for (std::size_t i = 0; i < max - 2; ++i) pacer.Add(Part("OZ1ABC", std::to_string(i), t0, FrameKind::Answer));
  pacer.Add(Part("OZ2DEF", "1", t0, FrameKind::Resend));
  pacer.Add(Part("OZ3GHI", "1", t0, FrameKind::Reply));
  auto dropped = pacer.Add(Part("OZ4JKL", "1", t0 + 1s, FrameKind::Reply));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].to->text(), "OZ2DEF") << "the resend first";
  dropped = pacer.Add(Part("OZ5MNO", "1", t0 + 2s, FrameKind::Answer));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].to->text(), "OZ4JKL") << "then the newest reply";
  dropped = pacer.Add(Part("OZ6PQR", "1", t0 + 1s, FrameKind::Reply));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].to->text(), "OZ6PQR") << "a reply finds no room among answers";
  EXPECT_EQ(pacer.waiting(), max);
}

}  // namespace
