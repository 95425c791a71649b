// The names of the settings velmod and velmo read from the environment,
// and a misspelt one named: a VELMOD_, VELMO_ or AGWPE_
// variable nobody reads is almost always a setting that does nothing
// (VELMOD_KISS_DEVICE for VELMOD_KISS), so it is said at the start with the
// nearest name that is read.
#pragma once

#include <string>
#include <vector>

#include "velmod/core/setting_entry.h"

namespace velmod_runtime {

// Every setting an operator sets, in the order --help lists them. The man
// page and velmod.conf name each (a test holds them to it).
const std::vector<SettingEntry>& OperatorSettings();
// The "Environment:" lines of --help, from OperatorSettings.
std::string SettingsHelp();

// Every name read: the operator's, and velmo's own (a station may set
// them for velmo run by hand or by another program).
const std::vector<std::string>& KnownSettingNames();

// For each name of `names` (the environment's) that has one of the three
// prefixes and is read by nobody, a line saying so, with the nearest known
// name; none for the rest.
std::vector<std::string> UnknownSettingNotes(const std::vector<std::string>& names);

}  // namespace velmod_runtime
