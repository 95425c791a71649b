// velmod as a neighbour on a shared channel, whole, in simulated time: in
// every burst, acks at once, and everything else within the channel's
// budget (12 frames a minute, never two within 3 s).
#include <gtest/gtest.h>

#include "tests/channel_scenarios.h"
#include "velmod/page/status_page.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// From a question to its answer's first copy on the air: velmo's start
// delay (10 s) and at most one gap of the channel (3 s).
constexpr double kAnswerBound = 13.0;

void ExpectWithinTheBudget(const ChannelCount& count) {
  EXPECT_LE(count.Busiest(10.0), 4);
  EXPECT_LE(count.Busiest(60.0), 12);
  for (std::size_t i = 1; i < count.others.size(); ++i) {
    EXPECT_GE(count.others[i] - count.others[i - 1], 3.0 - 1e-6) << "frames " << i - 1 << " and " << i;
  }
}

TEST(ChannelNeighbour, PartsAwaitedAtARestartGoOutPacedOldestFirst) {
  const auto count = RestartWithPartsAwaited(600s);
  ExpectWithinTheBudget(count);
  EXPECT_GE(count.others.size(), 60u) << "every part still goes out, in its turn";
}

TEST(ChannelNeighbour, AnOutageLeavesNoBurstWhenTheEngineIsBack) {
  const auto count = OutageWithAskersWaiting(300s);
  ExpectWithinTheBudget(count);
  for (const double at : count.others) EXPECT_FALSE(at > 20.5 && at < 80.0) << "nothing while the engine is away";
}

// "?" from many at once: every frame velmod sends for it, its ack too,
// falls within its link's share, half the budget: 6 a minute.
TEST(ChannelNeighbour, HowToAskCostsNoMoreThanItsShareAcksIncluded) {
  const auto count = ManyAskHowToAsk(120s);
  ExpectWithinTheBudget(count);
  EXPECT_LE(count.BusiestOfAll(60.0), 6);
  for (const double at : count.acks) EXPECT_LT(at, 3.5) << "those taken acked at once";
}

// A new caller's "?" every second for 10 minutes, and a lookup among them
// every minute: the flood's frames stay within their share, what waits
// stays small, and no lookup waits behind the flood (10 s of velmo's start
// delay, then its turn).
TEST(ChannelNeighbour, AFloodOfHowToAskHoldsNoLookupBack) {
  const auto count = HowToAskFloodWithLookups(600s);
  ExpectWithinTheBudget(count);
  EXPECT_LE(count.BusiestOfAll(60.0), 6 + 2 * 2) << "the share, and the lookups' acks and copies";
  EXPECT_LE(count.most_waiting, 4u);
  ASSERT_EQ(count.answer_waits.size(), 10u);
  EXPECT_LE(count.Longest(), kAnswerBound);
}

// A lookup every 20 s for 10 minutes, its askers never confirming (or
// every other one): their resends come after new answers and take at most
// half the budget, so the wait for an answer stays bounded however long
// the load lasts.
TEST(ChannelNeighbour, UnderASteadyLoadTheWaitForAnAnswerIsBounded) {
  for (const bool some : {false, true}) {
    const auto count = SteadyLoadNeverAcked(600s, some);
    ExpectWithinTheBudget(count);
    ASSERT_EQ(count.answer_waits.size(), 30u);
    EXPECT_LE(count.Longest(), kAnswerBound) << (some ? "every other asker confirming" : "none confirming");
  }
}

TEST(ChannelNeighbour, AskersWhoNeverAckHoldAtMostTheBudget) {
  const auto count = AskersWhoNeverAck(600s);
  ExpectWithinTheBudget(count);
}

// What waits on a radio port is bounded: 120 parts due at a restart, 100
// wait and the 20 last in line are dropped, counted on the page and in the
// metrics, and lose their turn (no retry within seconds: their next resend
// comes a doubled gap later).
TEST(ChannelNeighbour, AFullChannelQueueDropsTheLastInLineAndCountsThem) {
  SimulatedStation station;
  station.AwaitedBefore(60, 2, 40s);
  station.Start();
  station.Run(10s);
  auto snapshot = station.Snapshot();
  EXPECT_EQ(snapshot.channel_waiting + station.count().others.size(), velmod::ChannelPacer::MaxWaiting);
  EXPECT_EQ(snapshot.channel_dropped_total, 20u);
  EXPECT_NE(velmod::StatusMetrics(snapshot).find("velmod_radio_frames_dropped_total 20\n"), std::string::npos);
  station.Run(30s);
  snapshot = station.Snapshot();
  EXPECT_EQ(snapshot.channel_dropped_total, 20u) << "not tried again at once";
  EXPECT_TRUE(snapshot.problems.empty()) << "one burst drains by itself: " << snapshot.problems.front().what;
}

// Askers who never acknowledge, more each minute than the channel carries:
// frames are dropped for minutes, and the page says so on top, since the
// first drop (gone after a quiet while: DroppedFramesWatch's test).
TEST(ChannelNeighbour, DropsThatLastAreOnTopOfThePage) {
  SimulatedStation station;
  station.AwaitedBefore(60, 2, 40s);
  const auto started = station.env.WallNow();
  station.Start();
  for (int i = 0; i < 14; ++i) {
    for (int k = 0; k < 2; ++k) station.AskLookup("OZ" + std::to_string(i * 2 + k) + "AB", true);
    station.Run(30s);
  }
  auto snapshot = station.Snapshot();
  ASSERT_FALSE(snapshot.problems.empty()) << snapshot.channel_dropped_total << " dropped";
  const auto& dropped = snapshot.problems.front();
  EXPECT_EQ(dropped.kind, "radio_frames_dropped");
  EXPECT_LE(dropped.since - started, 1min) << "since the first drop";
  EXPECT_NE(dropped.what.find("Frames are dropped from a full radio queue"), std::string::npos) << dropped.what;
  EXPECT_NE(velmod::StatusMetrics(snapshot).find("velmod_problems{kind=\"radio_frames_dropped\"} 1\n"),
            std::string::npos);
}

}  // namespace
