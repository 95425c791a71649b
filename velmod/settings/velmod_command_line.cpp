/*
 * Runs getopt_long over a copy of the arguments and turns the flags it finds into one action. The
 * loop only collects; the action is chosen afterwards, so the order in which the options were
 * typed does not matter. An unknown option, a missing value or an operand ends the parse with an
 * error, even when --help was given as well.
 */
#include "velmod/settings/velmod_command_line.h"

#include <getopt.h>

#include "base/edit_distance.h"
#include "base/sanitized.h"

namespace velmod_runtime {
namespace {

// Above the range of a char, so it cannot collide with a short option's letter: --unit has no
// short form.
constexpr int kUnit = 256;

const option kOptions[] = {
    {"check", no_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"unit", required_argument, nullptr, kUnit},
    {nullptr, 0, nullptr, 0},
};

// "--chek" is "--check": the option meant, by its name.
std::string Meant(const std::string& argument) {
  // The value is cut off before the comparison, or a long file name would count as edits:
  // "--unti=FILE" is compared as "unti".
  const std::string name = argument.substr(0, argument.find('='));
  return "--" + std::string(base::NearestWord(name.substr(name.find_first_not_of('-')),
                                              {"check", "help", "version", "unit"}));
}

}  // namespace

base::Result<VelmodCommandLine> ParseVelmodCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"velmod"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // getopt_long reorders these pointers, which point into words: words must not grow or change
  // from here on.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  VelmodCommandLine line;
  bool check = false, help = false, version = false;
  // getopt's own words go nowhere: the message below names the argument.
  opterr = 0;
  optind = 0;  // read from the start, as a first call would
  // The leading colon makes getopt_long return ':' for a missing value, apart from the '?' of an
  // unknown option.
  for (int c; (c = getopt_long(static_cast<int>(words.size()), argv.data(), ":h", kOptions, nullptr)) != -1;) {
    const std::string argument = base::Sanitized(argv[static_cast<std::size_t>(optind - 1)]);
    switch (c) {
      case 'c': check = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case kUnit: line.unit = optarg; break;
      case ':':
        return base::Error::Invalid("the option " + argument + " needs a value: --unit=FILE");
      default:
        if (optopt == kUnit) return base::Error::Invalid("the option --unit needs a value: --unit=FILE");
        if (argument.starts_with("--")) {
          return base::Error::Invalid("unknown option " + argument + " (did you mean " + Meant(argument) +
                                      "? velmod --help lists the options)");
        }
        return base::Error::Invalid("unknown option -" + std::string(1, static_cast<char>(optopt)) +
                                    " (velmod --help lists the options)");
    }
  }
  // getopt_long moved the operands behind the options: velmod takes none.
  if (optind < static_cast<int>(words.size())) {
    return base::Error::Invalid("\"" + base::Sanitized(argv[static_cast<std::size_t>(optind)]) +
                                "\" is no option, and velmod takes no operands (velmod --help lists the options)");
  }
  // Help goes before version and version before check: "--check --help" shows the help. With
  // either of the first two a --unit is accepted and has no effect on the action; without any of
  // the three it is refused.
  if (help) {
    line.action = VelmodCommandLine::Action::Help;
  } else if (version) {
    line.action = VelmodCommandLine::Action::Version;
  } else if (check) {
    line.action = VelmodCommandLine::Action::Check;
  } else if (line.unit) {
    return base::Error::Invalid("--unit goes with --check: velmod --check --unit=FILE");
  }
  return line;
}

}  // namespace velmod_runtime
