#include "ordwin/command_line.h"

namespace ordwin {

base::Result<OrdwinOptions> ParseOrdwinCommandLine(const std::vector<std::string>& arguments) {
  OrdwinOptions options;
  if (arguments.empty()) {
    options.action = OrdwinOptions::Action::Window;
    return options;
  }
  bool desktop = false;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument == "--help") {
      options.action = OrdwinOptions::Action::Help;
      return options;
    }
    if (argument == "--version") {
      options.action = OrdwinOptions::Action::Version;
      return options;
    }
    if (argument == "--check") {
      options.check_only = true;
      continue;
    }
    if (argument == "--sources") {
      options.sources = true;
      continue;
    }
    if (argument == "--strict") {
      options.strict = true;
      continue;
    }
    if ((argument == "--separator" || argument == "--columns") && i + 1 < arguments.size()) {
      (argument == "--separator" ? options.separator : options.columns) = arguments[++i];
      continue;
    }
    if (argument == "--desktop") {
      // The desktop entry's way in: the window, its lists and station file
      // in places a desktop user has.
      desktop = true;
      continue;
    }
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument[1] == '-') return base::Error("unknown option");
    for (std::size_t k = 1; k < argument.size(); ++k) {
      if (argument[k] == 'v') {
        options.verbose = true;
      } else if (argument[k] == 'o') {
        if (k + 1 < argument.size()) {
          options.output = argument.substr(k + 1);
        } else if (i + 1 < arguments.size()) {
          options.output = arguments[++i];
        } else {
          return base::Error("-o needs a file name");
        }
        break;
      } else {
        return base::Error("unknown option");
      }
    }
  }
  if (desktop) {
    if (arguments.size() != 1) return base::Error("--desktop takes no other arguments");
    options.action = OrdwinOptions::Action::DesktopWindow;
    return options;
  }
  if (arguments.size() - i != 1 || arguments[i].empty()) return base::Error("give one station list");
  if (!options.separator.empty() && options.columns.empty()) return base::Error("--separator needs --columns");
  if (options.sources && !options.columns.empty()) return base::Error("--sources names its columns in its file");
  options.source = arguments[i];
  return options;
}

}  // namespace ordwin
