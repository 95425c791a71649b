// One of the operator's settings as `velmod --help`, velmod(8) and
// velmod.conf list it. Each room that reads settings lists its own beside
// the code that reads them; the settings room puts the lists together.
#pragma once

#include <string>
#include <vector>

namespace velmod_runtime {

struct SettingEntry {
  std::vector<std::string> names;  // a few go together
  std::string help;                // one or two lines, as --help shows it
  std::vector<std::string> more{};  // read too, but not listed (VELMOD_KISS2 ...)
};

}  // namespace velmod_runtime
