// bench/channel-budget: how much of a shared radio channel velmod holds in
// four bursts, counted in simulated time (velmod whole on a simulated
// system, its engine played by the bench): the frames other than acks in
// the busiest 10 s and the busiest minute, all of them over the span, and
// the acks. Prints a Markdown table.
#include <cstdio>

#include "tests/channel_scenarios.h"

int main() {
  using namespace std::chrono_literals;
  using namespace testing_support;
  struct Row {
    const char* burst;
    ChannelCount count;
  } rows[] = {
      {"(a) 60 parts awaited at a restart (30 askers, 2 parts, 40 s down)", RestartWithPartsAwaited(600s)},
      {"(b) an engine outage of 60 s with 30 askers waiting (2 parts each)", OutageWithAskersWaiting(600s)},
      {"(c) 100 \"?\" from 100 askers in 3 s", ManyAskHowToAsk(600s)},
      {"(d) 50 askers who never ack", AskersWhoNeverAck(600s)},
  };
  std::printf("| burst (10 simulated minutes) | busiest 10 s | busiest minute | frames | acks |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const auto& [burst, count] : rows) {
    std::printf("| %s | %d | %d | %zu | %zu |\n", burst, count.Busiest(10.0), count.Busiest(60.0),
                count.others.size(), count.acks.size());
  }
  return 0;
}
