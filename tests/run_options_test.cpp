/*
 * Checks how command-line words and environment settings are turned into one set of options, or
 * into an error whose exact text is compared. The environment is handed to the parser as a
 * function from name to text, with a null pointer for an unset name, so the tests need not touch
 * the environment of their own process. Delay values are tried directly on their own parser first
 * and then through the full one. The socket setting is the exception to plain text in, options
 * out: it depends on which descriptors are open while the test runs.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "velmo/run_options.h"

namespace {

using namespace velmo;

TEST(RunOptions, DelaysAreWholeMillisecondsUpToADay) {
  // An empty optional marks text that must be refused. 86400000 is 24 hours in milliseconds and
  // still accepted, one more is not. Leading zeros pass, so "000000005" is 5, but a sign, a blank
  // on either side, an exponent, hexadecimal or a decimal point is refused instead of being read
  // as far as it goes.
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"0", 0},          {"10000", 10000}, {"86400000", 86400000}, {"000000005", 5},
      {"86400001", {}},  {"999999999", {}}, {"1000000000", {}},     {"", {}},
      {"-1", {}},        {"+5", {}},        {" 5", {}},             {"5 ", {}},
      {"1e3", {}},       {"0x10", {}},      {"5.0", {}},
  };
  for (const auto& [text, delay] : cases) {
    const auto parsed = ParseDelayMs("VELMO_START_DELAY_MS", text);
    // A failed parse is folded into an empty optional, so accepted and refused rows go through the
    // same comparison.
    EXPECT_EQ(parsed ? std::optional<int>(*parsed) : std::nullopt, delay) << '"' << text << '"';
    if (!parsed) {
      EXPECT_EQ(parsed.error().message(),
                "VELMO_START_DELAY_MS=\"" + text + "\" is not a whole number from 0 to 86400000 ms");
    }
  }
}

TEST(RunOptions, CommandLineAndEnvironmentInOnePlace) {
  const auto environment = [](std::map<std::string, std::string> values) {
    // The map is captured by value: the function owns its strings, and a pointer from c_str()
    // stays good as long as the function object that returned it. Capturing by reference would
    // leave it dangling once environment() returns.
    return [values](const char* name) -> const char* {
      const auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  };
  // The key starts with a dash, which would make it an option without the "--" in front. The two
  // words are joined by one space.
  const auto plain = ParseVelmoOptions({"--", "-oz7xyz", "u"}, environment({}));
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_EQ(plain->key, "-oz7xyz u") << "after --, everything is the key";
  EXPECT_EQ(plain->start_delay_ms, DefaultStartDelayMs);
  EXPECT_EQ(plain->front_end, VelmoOptions::FrontEndChoice::Automatic);
  const auto set = ParseVelmoOptions({"oz7xyz"}, environment({{"VELMO_START_DELAY_MS", "0"}, {"VELMO_UI", "terminal"}}));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->start_delay_ms, 0);
  EXPECT_EQ(set->front_end, VelmoOptions::FrontEndChoice::Terminal);
  EXPECT_EQ(ParseVelmoOptions({"--help"}, environment({}))->action, VelmoOptions::Action::Help);
  const auto handed = ParseVelmoOptions({"oz7xyz"}, environment({{"VELMO_MESSAGE_NUMBER", "99"},
                                                                 {"VELMO_REPLY_ACK", "A1"},
                                                                 {"VELMO_AIR_TEXT", "ASCII"},
                                                                 {"VELMO_ANSWER_FORM", "short"}}));
  ASSERT_TRUE(handed) << handed.error().message();
  EXPECT_EQ(handed->message_number, 99);
  EXPECT_EQ(handed->reply_ack, "A1");
  EXPECT_EQ(handed->air_text, AirText::Ascii);
  EXPECT_EQ(handed->part_chars, aprs::MaxMessageTextChars) << "unset: the whole message";
  const auto narrow = ParseVelmoOptions({"oz7xyz"}, environment({{"VELMO_PART_CHARS", "45"},
                                                                 {"VELMO_AIR_TEXT", "ISO-8859-1"}}));
  ASSERT_TRUE(narrow) << narrow.error().message();
  EXPECT_EQ(narrow->part_chars, 45u);
  EXPECT_EQ(narrow->air_text, AirText::Latin1);
  // This belongs to "handed" above, where VELMO_ANSWER_FORM is "short"; "narrow" does not set it.
  EXPECT_TRUE(handed->short_form_only);
  // The call after --to comes back in upper case, while the key keeps the case it was typed in.
  const auto print = ParseVelmoOptions({"--print", "--long", "--to", "oz1abc-7", "oz7xyz"}, environment({}));
  ASSERT_TRUE(print) << print.error().message();
  EXPECT_EQ(print->action, VelmoOptions::Action::Print);
  EXPECT_TRUE(print->print_long);
  EXPECT_EQ(print->print_to, "OZ1ABC-7");
  EXPECT_EQ(print->key, "oz7xyz");
  EXPECT_FALSE(ParseVelmoOptions({"--print", "--to", "not a call", "oz7xyz"}, environment({})));
  // Each row sets one variable, and the whole message is compared: the name, the value as given
  // and what would be accepted. Several rows sit just outside a range, such as 65536 for the port,
  // 19 and 68 for the part length, and 0 and 100 for the message number. The descriptor 999 is
  // within its range and refused for another reason, so that row relies on this process having no
  // socket open under that number.
  const std::pair<std::map<std::string, std::string>, std::string> refused[] = {
      {{{"VELMO_RESEND_DELAY_MS", "5s"}}, "VELMO_RESEND_DELAY_MS=\"5s\" is not a whole number from 0 to 86400000 ms"},
      {{{"VELMO_UI", "x11"}}, "VELMO_UI=\"x11\" is neither window, terminal nor journal"},
      {{{"AGWPE_PORT", "abc"}}, "AGWPE_PORT=\"abc\" is not a whole number from 1 to 65535"},
      {{{"AGWPE_PORT", "65536"}}, "AGWPE_PORT=\"65536\" is not a whole number from 1 to 65535"},
      {{{"AGWPE_FD", "three"}}, "AGWPE_FD=\"three\" is not a whole number from 3 to 1048576"},
      {{{"AGWPE_FD", "1"}}, "AGWPE_FD=\"1\" is not a whole number from 3 to 1048576"},
      {{{"AGWPE_FD", "999"}}, "AGWPE_FD=\"999\" names no open socket handed to this program"},
      {{{"VELMO_AIR_TEXT", "latin1"}}, "VELMO_AIR_TEXT=\"latin1\" is none of utf-8, windows-1252, iso-8859-1 and ascii"},
      {{{"VELMO_PART_CHARS", "19"}}, "VELMO_PART_CHARS=\"19\" is not a whole number from 20 to 67 characters"},
      {{{"VELMO_PART_CHARS", "68"}}, "VELMO_PART_CHARS=\"68\" is not a whole number from 20 to 67 characters"},
      {{{"VELMO_ANSWER_FORM", "long"}}, "VELMO_ANSWER_FORM=\"long\" is neither short nor as-asked"},
      {{{"VELMO_MESSAGE_NUMBER", "100"}}, "VELMO_MESSAGE_NUMBER=\"100\" is not a whole number from 1 to 99"},
      {{{"VELMO_MESSAGE_NUMBER", "0"}}, "VELMO_MESSAGE_NUMBER=\"0\" is not a whole number from 1 to 99"},
      {{{"VELMO_REPLY_ACK", "AB}C"}}, "VELMO_REPLY_ACK=\"AB}C\" is no message number (1 to 5 letters or digits)"},
      {{{"VELMO_REPLY_ACK", "123456"}}, "VELMO_REPLY_ACK=\"123456\" is no message number (1 to 5 letters or digits)"},
      // A value from the environment is UTF-8 and shown as it came.
      {{{"VELMO_START_DELAY_MS", "\xEF\xBC\x99"}},
       "VELMO_START_DELAY_MS=\"\xEF\xBC\x99\" is not a whole number from 0 to 86400000 ms"},
  };
  // A number in range is not enough for AGWPE_FD, it must name an open socket. A socket pair
  // provides one without any network, and both ends are closed here, after the parser has looked
  // at one of them.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_TRUE(ParseVelmoOptions({"oz7xyz"}, environment({{"AGWPE_FD", std::to_string(ends[1])}})))
      << "a socket handed over";
  ::close(ends[0]);
  ::close(ends[1]);
  for (const auto& [values, message] : refused) {
    const auto options = ParseVelmoOptions({"oz7xyz"}, environment(values));
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error().message(), message);
  }
}

// The command line as GNU tools read theirs: options before or after the
// key's words, "--to=CALL", "-h"; "--" makes what follows the key; an
// unknown option is named as given.
TEST(RunOptions, CommandLineReadWithGetoptLong) {
  // Every name is unset here, so the arguments alone decide the result.
  const auto none = [](const char*) -> const char* { return nullptr; };
  // "--vers" is taken as --version because getopt_long accepts a shortened long option that fits
  // only one name. N0CALL is what print_to holds when no --to is given. With -h the key is left
  // empty even though "oz7xyz" came before it.
  const struct {
    std::vector<std::string> arguments;
    VelmoOptions::Action action;
    std::string key, to;
    bool long_form;
  } cases[] = {
      {{"oz7xyz", "--print"}, VelmoOptions::Action::Print, "oz7xyz", "N0CALL", false},
      {{"--print", "oz7xyz", "--long", "--to=oz1abc"}, VelmoOptions::Action::Print, "oz7xyz", "OZ1ABC", true},
      {{"oz7xyz", "u"}, VelmoOptions::Action::Run, "oz7xyz u", "N0CALL", false},
      {{"--", "--print", "-h"}, VelmoOptions::Action::Run, "--print -h", "N0CALL", false},
      {{"oz7xyz", "-h"}, VelmoOptions::Action::Help, "", "N0CALL", false},
      {{"--vers"}, VelmoOptions::Action::Version, "", "N0CALL", false},
  };
  for (const auto& c : cases) {
    const auto options = ParseVelmoOptions(c.arguments, none);
    ASSERT_TRUE(options) << c.arguments[0] << ": " << options.error().message();
    EXPECT_EQ(options->action, c.action) << c.arguments[0];
    EXPECT_EQ(options->key, c.key);
    EXPECT_EQ(options->print_to, c.to);
    EXPECT_EQ(options->print_long, c.long_form);
  }
  // An unknown option is named without its value, so "--colour=red" is reported as "--colour". A
  // --to at the very end has nothing to take as its call, and --long is refused when --print is
  // absent.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"-x", "oz7xyz"}, "unknown option \"-x\""},
      {{"oz7xyz", "--colour=red"}, "unknown option \"--colour\""},
      {{"--print", "oz7xyz", "--to"}, "--to needs a call sign"},
      {{"--print=yes", "oz7xyz"}, "--print takes no value"},
      {{"--long", "oz7xyz"}, "--long and --to go with --print"},
  };
  for (const auto& [arguments, message] : refused) {
    const auto options = ParseVelmoOptions(arguments, none);
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error().message(), message);
  }
}

}  // namespace
