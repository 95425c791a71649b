// One line of velmod --check: what was checked and whether it holds; a
// problem's text names what to mend.
#pragma once

#include <string>

namespace velmod_runtime {

struct CheckLine {
  bool ok = true;
  std::string text;
};

}  // namespace velmod_runtime
