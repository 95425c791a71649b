// What ordwin takes from its command line, read in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace ordwin {

struct OrdwinOptions {
  enum class Action { Compile, Window, DesktopWindow, Help, Version };
  Action action = Action::Compile;
  std::string source;
  std::optional<std::string> output;  // none: qth.dat in the program's folder
  bool verbose = false;
  bool check_only = false;  // --check: the list read and checked, nothing written
  bool strict = false;      // --strict: a list with problems is refused
  // --separator C --columns MAP: SOURCE is a delimited list with a header
  // row (ordwin/list_import.h), imported as a station list.
  std::string separator, columns;
  // --sources: SOURCE is a file naming the sources (ordwin/sources.h).
  bool sources = false;
};

// arguments: argv without the program name. Options may stand before or
// after SOURCE ("-o OUTPUT", "-oOUTPUT", "--output=OUTPUT", "-vo OUTPUT",
// "-h", "--help", "--version", "--desktop", "--check", "--strict" ...);
// "--" ends them, and exactly one SOURCE must be given. No arguments at
// all: the window. The error says what is wrong, naming an unknown option;
// the caller adds the usage.
base::Result<OrdwinOptions> ParseOrdwinCommandLine(const std::vector<std::string>& arguments);

}  // namespace ordwin
