/*
 * Turns the arguments into one OrdwinOptions. base::ReadCommandLine matches them against kOptions,
 * the switch stores each option's value, and rules that depend on several options or on the
 * operand are checked after the loop, when the order of the arguments no longer matters. Help and
 * version return from inside the loop and so skip those rules.
 */
#include "ordwin/command_line.h"

#include "base/command_line.h"
#include "base/whole_number.h"

namespace ordwin {
namespace {

// Must keep the order of kOptions, entry for entry, because the switch casts given.option to this
// enum.
enum Option { kOutput, kVerbose, kHelp, kVersion, kDesktop, kCheck, kStrict, kSeparator, kColumns, kSources, kFetch,
              kAllowFewer, kCaFile, kMaxTime, kMaxSize };

// A null third field marks an option without a value. "sources" is one of them: its file is the
// operand.
const std::vector<base::OptionDefinition> kOptions = {
    {"output", 'o', "a file name"},  {"verbose", 'v', nullptr},   {"help", 'h', nullptr},
    {"version", 0, nullptr},         {"desktop", 0, nullptr},     {"check", 0, nullptr},
    {"strict", 0, nullptr},          {"separator", 0, "a separator"}, {"columns", 0, "a map of columns"},
    {"sources", 0, nullptr},         {"fetch", 0, nullptr},       {"allow-fewer", 0, nullptr},
    {"cacert", 0, "a file of certificates"}, {"max-time", 0, "a number of seconds"}, {"max-size", 0, "a number of MiB"},
};

}  // namespace

base::Result<OrdwinOptions> ParseOrdwinCommandLine(const std::vector<std::string>& arguments) {
  OrdwinOptions options;
  if (arguments.empty()) {
    options.action = OrdwinOptions::Action::Window;
    return options;
  }
  const auto line = base::ReadCommandLine(arguments, kOptions);
  if (!line) return line.error();
  bool desktop = false;
  for (const auto& given : line->options) {
    switch (static_cast<Option>(given.option)) {
      case kOutput: options.output = given.value; break;
      case kVerbose: options.verbose = true; break;
      // Returns at once, so "-h" needs no station list.
      case kHelp: options.action = OrdwinOptions::Action::Help; return options;
      case kVersion: options.action = OrdwinOptions::Action::Version; return options;
      // The desktop entry's way in: the window, its lists and station file
      // in places a desktop user has.
      case kDesktop: desktop = true; break;
      case kCheck: options.check_only = true; break;
      case kStrict: options.strict = true; break;
      case kSeparator: options.separator = given.value; break;
      case kColumns: options.columns = given.value; break;
      case kSources: options.sources = true; break;
      case kFetch: options.fetch = true; break;
      case kAllowFewer: options.allow_fewer = true; break;
      case kCaFile: options.limits.ca_file = given.value; break;
      case kMaxTime:
      case kMaxSize: {
        // Both limits share one path: 1 to 86400 seconds, or 1 to 65536 MiB. Either range fits an
        // int, so the cast below loses nothing.
        const bool time = given.option == kMaxTime;
        const auto n = base::ParseWholeNumber(time ? "--max-time" : "--max-size", given.value, 1,
                                              time ? 24 * 3600 : 64 * 1024, time ? "s" : "MiB");
        if (!n) return n.error();
        (time ? options.limits.max_seconds : options.limits.max_mib) = static_cast<int>(*n);
        break;
      }
    }
  }
  if (desktop) {
    // Counts the raw arguments, so even "--desktop -v" is refused.
    if (arguments.size() != 1) return base::Error("--desktop takes no other arguments");
    options.action = OrdwinOptions::Action::DesktopWindow;
    return options;
  }
  // An empty operand is refused like a missing one.
  if (line->operands.size() != 1 || line->operands[0].empty()) return base::Error("give one station list");
  if (!options.separator.empty() && options.columns.empty()) return base::Error("--separator needs --columns");
  if ((options.sources || options.fetch) && !options.columns.empty()) {
    return base::Error("--sources names its columns in its file");
  }
  options.source = line->operands[0];
  return options;
}

}  // namespace ordwin
