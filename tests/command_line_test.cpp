/*
 * Pins down how ParseOrdwinCommandLine turns a vector of arguments, without a program name, into
 * OrdwinOptions or an error. The first test runs a table of accepted lines that name one list,
 * then lines that ask for a window, for help or for a list of sources. The second pairs each wrong
 * line with the exact text of its error, so rewording a message means changing its row here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ordwin/command_line.h"

namespace {

using ordwin::OrdwinOptions;
using ordwin::ParseOrdwinCommandLine;

TEST(OrdwinCommandLine, OptionsThenOneList) {
  const struct {
    std::vector<std::string> arguments;
    std::string source;
    // nullopt means that no output was named, which the comparison keeps apart from an empty name:
    // {"-o", "", "list.txt"} must give "" and not nullopt.
    std::optional<std::string> output;
    bool verbose;
  } cases[] = {
      {{"list.txt"}, "list.txt", std::nullopt, false},
      {{"-v", "-o", "out.dat", "list.txt"}, "list.txt", "out.dat", true},
      {{"-oout.dat", "list.txt"}, "list.txt", "out.dat", false},
      {{"-vo", "out.dat", "list.txt"}, "list.txt", "out.dat", true},
      {{"--", "-list.txt"}, "-list.txt", std::nullopt, false},
      {{"-"}, "-", std::nullopt, false},
      {{"-o", "", "list.txt"}, "list.txt", "", false},  // an empty name is the conversion's to refuse
      // Options after SOURCE, as users type them, and "--name=value".
      {{"list.txt", "-o", "out.dat", "-v"}, "list.txt", "out.dat", true},
      {{"--output=out.dat", "list.txt"}, "list.txt", "out.dat", false},
  };
  for (const auto& c : cases) {
    const auto options = ParseOrdwinCommandLine(c.arguments);
    // Stops the test on an error, since the lines below read the options. The message uses back(),
    // so a row needs at least one argument.
    ASSERT_TRUE(options) << c.arguments.back() << ": " << options.error().message();
    EXPECT_EQ(options->action, OrdwinOptions::Action::Compile);
    EXPECT_EQ(options->source, c.source);
    EXPECT_EQ(options->output, c.output);
    EXPECT_EQ(options->verbose, c.verbose);
  }
  // No arguments at all select the window, but "-v" alone is an error in the next test: a missing
  // source does not by itself mean a window.
  EXPECT_EQ(ParseOrdwinCommandLine({})->action, OrdwinOptions::Action::Window);
  EXPECT_EQ(ParseOrdwinCommandLine({"--desktop"})->action, OrdwinOptions::Action::DesktopWindow);
  EXPECT_EQ(ParseOrdwinCommandLine({"--help", "x"})->action, OrdwinOptions::Action::Help);
  EXPECT_EQ(ParseOrdwinCommandLine({"-h"})->action, OrdwinOptions::Action::Help);
  const auto sources = ParseOrdwinCommandLine({"--sources", "FILE", "-o", "OUT", "--fetch", "--max-time=30",
                                               "--max-size", "2", "--cacert", "ca.pem", "--allow-fewer"});
  ASSERT_TRUE(sources) << sources.error().message();
  EXPECT_TRUE(sources->sources && sources->fetch && sources->allow_fewer);
  EXPECT_EQ(sources->source, "FILE");
  EXPECT_EQ(sources->output, "OUT");
  EXPECT_EQ(sources->limits.max_seconds, 30);
  EXPECT_EQ(sources->limits.max_mib, 2);
  EXPECT_EQ(sources->limits.ca_file, "ca.pem");
}

TEST(OrdwinCommandLine, WrongArgumentsSayWhat) {
  // Two lists, no list and an empty name share one message. A bad number is quoted as name="value"
  // even when it came as a separate argument.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x", "list.txt"}, "unknown option \"-x\""},
      {{"list.txt", "--color"}, "unknown option \"--color\""},
      {{"-o"}, "-o needs a file name"},
      {{"-vo"}, "-o needs a file name"},
      {{"list.txt", "--columns"}, "--columns needs a map of columns"},
      {{"--check=yes", "list.txt"}, "--check takes no value"},
      {{"--max-time", "0", "s"}, "--max-time=\"0\" is not a whole number from 1 to 86400 s"},
      {{"a.txt", "b.txt"}, "give one station list"},
      {{"-v"}, "give one station list"},
      {{""}, "give one station list"},
      {{"--desktop", "list.txt"}, "--desktop takes no other arguments"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto options = ParseOrdwinCommandLine(arguments);
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error().message(), message);
  }
}

}  // namespace
