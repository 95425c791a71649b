// A program's command line read with getopt_long, as GNU tools read
// theirs: options before or after the operands, "--name=value" and
// "--name value", short options joined ("-vo FILE", "-oFILE"), a long name
// shortened as long as it stays unambiguous, and "--" ending the options
// (what follows is operands, whatever it looks like). An unknown option,
// one without its value or one given a value it does not take is an error
// that names it as it was given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"

namespace base {

struct OptionDefinition {
  const char* name = nullptr;  // the long name without "--"; nullptr: none
  char letter = 0;             // the short letter; 0: none
  // What its value is, for the error when it is missing ("a file name");
  // nullptr: the option takes no value.
  const char* value = nullptr;
};

struct GivenOption {
  std::size_t option = 0;  // its index in the options given to ReadCommandLine
  std::string value;     // empty for an option without a value
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
};

// arguments: argv without the program's name.
Result<CommandLine> ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& options);

}  // namespace base
