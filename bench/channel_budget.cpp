// bench/channel-budget: how much of a shared radio channel velmod holds in
// six bursts, counted in simulated time (velmod whole on a simulated
// system, its engine and velmo played by the bench): the frames other than
// acks in the busiest 10 s and the busiest minute, all of them over the
// span, the acks, the busiest minute of all frames, the most frames
// waiting for their turn, and how long a lookup's asker waited for the
// first copy of its answer. Prints a Markdown table.
#include <cstdio>
#include <string>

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
      {"(e) \"?\" from a new call every second, a lookup every minute", HowToAskFloodWithLookups(600s)},
      {"(f) a lookup every 20 s, no asker acking", SteadyLoadNeverAcked(600s)},
  };
  std::printf("| burst (10 simulated minutes) | busiest 10 s | busiest minute | frames | acks | busiest minute, "
              "acks too | most waiting | answer waits: longest / median |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const auto& [burst, count] : rows) {
    std::string waits = "-";
    if (!count.answer_waits.empty()) {
      const auto seconds = [](double s) { return s >= 1e9 ? std::string("never") : std::to_string(s).substr(0, 4) + " s"; };
      waits = seconds(count.Longest()) + " / " + seconds(count.Median());
    }
    std::printf("| %s | %d | %d | %zu | %zu | %d | %zu | %s |\n", burst, count.Busiest(10.0), count.Busiest(60.0),
                count.others.size(), count.acks.size(), count.BusiestOfAll(60.0), count.most_waiting, waits.c_str());
  }
  return 0;
}
