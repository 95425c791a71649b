// What ordwin says of a list it compiled, line by line, for standard
// error: each problem named with its line, then their count; and in a
// UTF-8 list, the lines that are not UTF-8 (the first few), since a stray
// byte is often a mistake the operator wants to mend.
#pragma once

#include <string>
#include <vector>

#include "ordwin/compile_station_list.h"

namespace ordwin {

// Each line without the program's name; source: the list as the operator named it.
std::vector<std::string> ProblemLines(const std::string& source, const CompileSummary& summary);
// Empty unless the list mixes UTF-8 and lines that are not.
std::vector<std::string> MixedEncodingLines(const std::string& source, const CompileSummary& summary);

}  // namespace ordwin
