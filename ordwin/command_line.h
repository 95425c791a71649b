// What ordwin takes from its command line, read in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace ordwin {

// The bounds of one download (--fetch).
struct FetchLimits {
  int max_seconds = 3600;  // --max-time: the whole transfer
  int max_mib = 1024;      // --max-size: the file's size
  std::string ca_file;     // --cacert: trust only this file's certificates (empty: the system's)
};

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
  // --fetch: the sources that name an address are fetched
  // (ordwin/fetch_sources.h); with --sources the callbook is compiled after.
  bool fetch = false;
  FetchLimits limits;
  // --allow-fewer: a callbook, or a list fetched, that holds fewer than
  // half the stations of the one it replaces is taken all the same.
  bool allow_fewer = false;
};

// arguments: argv without the program name. Options may stand before or
// after SOURCE ("-o OUTPUT", "-oOUTPUT", "--output=OUTPUT", "-vo OUTPUT",
// "-h", "--help", "--version", "--desktop", "--check", "--strict" ...);
// "--" ends them, and exactly one SOURCE must be given. No arguments at
// all: the window. The error says what is wrong, naming an unknown option;
// the caller adds the usage.
base::Result<OrdwinOptions> ParseOrdwinCommandLine(const std::vector<std::string>& arguments);

}  // namespace ordwin
