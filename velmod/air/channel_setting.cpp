/*
 * Turns one environment variable into the budget that paces a radio port, or into an error.
 */
#include "velmod/air/channel_setting.h"

#include "base/whole_number.h"

namespace velmod_runtime {

base::Result<velmod::ChannelBudget> ParseChannelBudget(const base::Environment& environment) {
  const auto per_minute = base::WholeNumberFromEnvironment(environment, "VELMOD_RADIO_FRAMES_PER_MINUTE", 1, 120,
                                                           velmod::ChannelBudget{}.frames_per_minute);
  if (!per_minute) return per_minute.error();
  // 12 gives a gap of 3000 ms, since 60000 / 12 = 5000 is longer; 30 gives 2000 ms. The lower
  // bound of 1 above keeps PerMinute from dividing by zero.
  return velmod::ChannelBudget::PerMinute(static_cast<int>(*per_minute));
}

const std::vector<SettingEntry>& ChannelSettingEntries() {
  static const std::vector<SettingEntry> entries = {
      {{"VELMOD_RADIO_FRAMES_PER_MINUTE"}, "what velmod sends on one radio port besides acks,\n"
                                           "1 to 120 a minute, never two within 3 s below 20 (default 12)"},
  };
  return entries;
}

}  // namespace velmod_runtime
