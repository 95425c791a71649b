// velmod's command line, read with getopt_long as users type it: options
// before or after anything else, "--unit=FILE" or "--unit FILE", an unknown
// option named (with the one meant), -h as --help. velmod takes no operands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace velmod_runtime {

struct VelmodCommandLine {
  enum class Action { Run, Check, Help, Version };
  Action action = Action::Run;
  // --unit=FILE, with --check: the systemd unit whose station is checked.
  std::optional<std::string> unit;
};

// arguments: argv without the program name. The error names the argument.
base::Result<VelmodCommandLine> ParseVelmodCommandLine(const std::vector<std::string>& arguments);

}  // namespace velmod_runtime
