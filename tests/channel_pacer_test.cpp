// One radio channel's pace: at most the budget's frames a minute, never two
// within its gap, the oldest first, a copy that waits already not queued
// twice, and a frame no longer wanted dropped. Simulated time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmod/channel_pacer.h"

namespace {

using namespace std::chrono_literals;
using velmod::ChannelPacer;
using velmod::FrameKind;
using velmod::OutgoingFrame;
using velmod::TimePoint;

OutgoingFrame Part(const std::string& to, const std::string& number, TimePoint since) {
  return {FrameKind::Resend, velmod::EngineLink(), {"OZ9QTH", "APRS", {}, ":" + to + ":x{" + number}, *aprs::CallSign::Parse(to), number, since};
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
  for (int i = 0; i < 60; ++i) pacer.Add(Part("OZ1ABC", std::to_string(i), t0));
  const auto at = Drain(pacer, t0, 300s);
  ASSERT_EQ(at.size(), 60u) << "all go in the end";
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 3.0 - 1e-9) << i;
  for (std::size_t i = 12; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 12], 60.0 - 1e-9) << i;
  EXPECT_DOUBLE_EQ(at[0], 0.0) << "the first at once";
}

TEST(ChannelPacer, TheOldestGoesFirstAndACopyThatWaitsIsNotQueuedTwice) {
  ChannelPacer pacer;
  const TimePoint t0{};
  EXPECT_TRUE(pacer.Add(Part("OZ1ABC", "7", t0 + 20s)));
  EXPECT_TRUE(pacer.Add(Part("OZ2DEF", "1", t0 + 5s)));
  EXPECT_TRUE(pacer.Add(Part("OZ3GHI", "1", t0 + 10s)));
  EXPECT_FALSE(pacer.Add(Part("OZ2DEF", "1", t0 + 30s))) << "the same message to the same asker";
  EXPECT_TRUE(pacer.Add(Part("OZ3GHI", "2", t0 + 10s)));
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

}  // namespace
