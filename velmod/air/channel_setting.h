// What a radio port may send, as the operator sets it: the channel's budget
// the ChannelPacer keeps.
#pragma once

#include <vector>

#include "base/environment.h"
#include "base/result.h"
#include "velmod/air/channel_pacer.h"
#include "velmod/core/setting_entry.h"

namespace velmod_runtime {

// VELMOD_RADIO_FRAMES_PER_MINUTE: what velmod may send on one radio port
// besides its acks, 1 to 120 a minute (unset: 12), never two within 3 s (or
// within the minute's share of each, past 20). The error names the
// variable and its value.
base::Result<velmod::ChannelBudget> ParseChannelBudget(const base::Environment& environment);

// The channel's setting as --help lists it.
const std::vector<SettingEntry>& ChannelSettingEntries();

}  // namespace velmod_runtime
