// The names of the settings velmod and the velmo it starts read from the
// environment, and a misspelt one named: a VELMOD_, VELMO_ or AGWPE_
// variable nobody reads is almost always a setting that does nothing
// (VELMOD_KISS_DEVICE for VELMOD_KISS), so it is said at the start with the
// nearest name that is read.
#pragma once

#include <string>
#include <vector>

namespace velmod_runtime {

// Every name read: velmod's own, what it passes on to velmo, the link's.
const std::vector<std::string>& KnownSettingNames();

// For each name of `names` (the environment's) that has one of the three
// prefixes and is read by nobody, a line saying so, with the nearest known
// name; none for the rest.
std::vector<std::string> UnknownSettingNotes(const std::vector<std::string>& names);

}  // namespace velmod_runtime
