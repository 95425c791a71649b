#include "base/command_line.h"

#include <getopt.h>

#include <string_view>

namespace base {
namespace {

// getopt_long's code for the option i that has no letter: past every char.
constexpr int kLongOnly = 256;

// The option's names as a user reads them: "-o" or "--output".
std::string NameOf(const OptionDefinition& definition) {
  return definition.letter ? std::string("-") + definition.letter : std::string("--") + definition.name;
}

}  // namespace

Result<CommandLine> ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<OptionDefinition>& options) {
  // getopt_long permutes argv in place: it gets copies.
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.push_back("program");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);

  // ":" first: a missing value is told apart from an unknown option.
  std::string letters = ":";
  std::vector<option> longs;
  const auto code_of = [&](std::size_t i) { return options[i].letter ? options[i].letter : kLongOnly + static_cast<int>(i); };
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].letter) letters += std::string(1, options[i].letter) + (options[i].value ? ":" : "");
    if (options[i].name) longs.push_back({options[i].name, options[i].value ? required_argument : no_argument, nullptr, code_of(i)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  const auto definition_of = [&](int code) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (code_of(i) == code) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };

  CommandLine line;
  // optind 0: getopt starts afresh (it keeps its state between calls).
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(argv.size() - 1);
  for (int code; (code = ::getopt_long(argc, argv.data(), letters.c_str(), longs.data(), nullptr)) != -1;) {
    // The argument getopt stopped on, as the user gave it (without a value
    // after "=").
    const auto given = [&] {
      std::string_view text = optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
      if (text.starts_with("--")) text = text.substr(0, text.find('='));
      return std::string(text);
    };
    if (code == ':') {
      const auto at = definition_of(optopt);
      const std::string name = at >= 0 ? (given().starts_with("--") ? given() : NameOf(options[static_cast<std::size_t>(at)]))
                                       : given();
      return Error(name + " needs " + (at >= 0 ? options[static_cast<std::size_t>(at)].value : "a value"));
    }
    if (code == '?') {
      if (const auto at = definition_of(optopt); optopt != 0 && at >= 0) {
        return Error(given() + " takes no value");
      }
      if (optopt != 0) return Error(std::string("unknown option \"-") + static_cast<char>(optopt) + "\"");
      return Error("unknown option \"" + given() + "\"");
    }
    const auto at = definition_of(code);
    if (at < 0) return Error("unknown option \"" + given() + "\"");
    line.options.push_back({static_cast<std::size_t>(at), optarg ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

}  // namespace base
