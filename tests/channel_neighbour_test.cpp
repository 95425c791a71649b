// velmod as a neighbour on a shared channel, whole, in simulated time: in
// every burst, acks at once, and everything else within the channel's
// budget (12 frames a minute, never two within 3 s).
#include <gtest/gtest.h>

#include "tests/channel_scenarios.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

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

TEST(ChannelNeighbour, HowToAskCostsNoMoreThanQuestionsAndItsAcksGoAtOnce) {
  const auto count = ManyAskHowToAsk(120s);
  ExpectWithinTheBudget(count);
  // Taken as questions are: the queue's bound, each acked at once.
  EXPECT_EQ(count.acks.size(), 50u);
  for (const double at : count.acks) EXPECT_LT(at, 3.5);
}

TEST(ChannelNeighbour, AskersWhoNeverAckHoldAtMostTheBudget) {
  const auto count = AskersWhoNeverAck(600s);
  ExpectWithinTheBudget(count);
}

}  // namespace
