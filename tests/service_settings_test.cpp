// What velmod --check reads of the service as systemd reads it: an
// EnvironmentFile (velmod.conf) and the unit with its drop-ins, the shipped
// ones among them; velmod's command line; each wrong setting named with
// the file and line that set it, all of them, and the rest read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "velmod/check/check_run.h"
#include "velmod/check/environment_file.h"
#include "velmod/check/service_unit.h"
#include "velmod/settings/velmod_command_line.h"

namespace {

using namespace velmod_runtime;

// Reads a file from the source tree. One that cannot be opened gives an empty string and no error,
// so a test that expects to find nothing in it has to check for that first.
std::string Shipped(const std::string& path) {
  std::ifstream file(std::string(VELMO_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// As systemd.exec(5) says an EnvironmentFile is read.
TEST(EnvironmentFile, ReadAsSystemdReadsIt) {
  // Quotes are dropped and the blanks inside them kept; two quoted pieces side by side become one
  // value. Within double quotes a backslash goes when it stands before a quote or a dollar sign,
  // but \n stays as two characters. A backslash at the end of a line joins the next line on
  // without a break, while an open quote carries the line break into the value. A # after the
  // value has begun is ordinary text.
  const struct {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"VELMOD_BEACON_TEXT=QTH server: send a call sign\n", "VELMOD_BEACON_TEXT", "QTH server: send a call sign"},
      {"  A = spaced out   \n", "A", "spaced out"},
      {"A=\"  kept  \"\n", "A", "  kept  "},
      {"A='it''s'\n", "A", "its"},
      {"A=\"say \\\"hi\\\" \\$HOME \\n\"\n", "A", "say \"hi\" $HOME \\n"},
      {"A=one\\\ntwo\n", "A", "onetwo"},
      {"A=\"two\nlines\"\n", "A", "two\nlines"},
      {"A=no # comment here\n", "A", "no # comment here"},
      {"A=back\\\\slash\n", "A", "back\\slash"},
      {"A=crlf\r\n", "A", "crlf"},
      {"A=\n", "A", ""},
      {"A=last", "A", "last"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseEnvironmentFile(c.text);
    ASSERT_EQ(parsed.assignments.size(), 1u) << c.text;
    EXPECT_EQ(parsed.assignments[0].name, c.name) << c.text;
    EXPECT_EQ(parsed.assignments[0].value, c.value) << c.text;
  }
  const auto skipped = ParseEnvironmentFile("# A=1\n; B=2\n  # C=3 \\\nD=4\nno equals sign\n\nE=5\n");
  ASSERT_EQ(skipped.assignments.size(), 1u) << "comments, a comment continued, a line without =";
  EXPECT_EQ(skipped.assignments[0], (EnvironmentAssignment{"E", "5", 7}));
  // Here a byte order mark spoils the first line, as it becomes part of the name. "export" with a
  // blank and a name starting with a digit are ignored as well. why_ignored runs parallel to
  // ignored, so the same index gives the line and its reason.
  const auto ignored = ParseEnvironmentFile("\xEF\xBB\xBFVELMOD_QUEUE=7\nexport VELMOD_LOG_DAYS=3\n1A=2\nOK=1\n");
  ASSERT_EQ(ignored.ignored.size(), 3u);
  EXPECT_NE(ignored.why_ignored[0].find("byte order mark"), std::string::npos);
  EXPECT_EQ(ignored.ignored[1].line, 2u);
  EXPECT_EQ(ignored.assignments, (std::vector<EnvironmentAssignment>{{"OK", "1", 4}}));
}

// The shipped velmod.conf sets nothing: every line of it is a comment.
TEST(EnvironmentFile, TheShippedSettingsSetNothing) {
  const std::string conf = Shipped("packaging/system/velmod.conf");
  // An unreadable file would also parse to no assignments, and the test would then pass without
  // having looked at anything.
  ASSERT_FALSE(conf.empty());
  const auto parsed = ParseEnvironmentFile(conf);
  EXPECT_TRUE(parsed.assignments.empty());
  EXPECT_TRUE(parsed.ignored.empty());
}

TEST(ServiceUnit, TheShippedUnitAndADropIn) {
  ServiceUnit unit;
  std::vector<std::string> problems;
  // The unit is filled in place and used again for the drop-in below, so the order of the two
  // calls matters: the later text adds to or replaces what the earlier one set.
  ApplyUnitText(unit, Shipped("packaging/systemd/velmod.service"), "velmod.service", problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(unit.working_directory, "/var/lib/velmo");
  EXPECT_EQ(unit.user, "velmo");
  EXPECT_EQ(unit.environment, (std::vector<std::string>{"AGWPE_HOST=127.0.0.1", "AGWPE_PORT=8000"}));
  ASSERT_EQ(unit.environment_files.size(), 1u);
  EXPECT_EQ(unit.environment_files[0].path, "/etc/velmo/velmod.conf");
  EXPECT_TRUE(unit.environment_files[0].may_be_missing);
  // systemctl edit velmod: a reset list, quoted words, a continued line.
  ApplyUnitText(unit,
                "[Unit]\nUser=not-this\n[Service]\n# a comment\nEnvironment=\nEnvironment=\"VELMOD_BEACON_TEXT=QTH "
                "here\" AGWPE_PORT=8010 \\\n  VELMOD_QUEUE=9\nEnvironment=bad\nEnvironmentFile=/etc/velmo/more.conf\n"
                "WorkingDirectory=-/srv/station\n",
                "override.conf", problems);
  EXPECT_EQ(unit.user, "velmo") << "only [Service] counts";
  // The empty Environment= clears both shipped entries, so AGWPE_HOST is gone. The three left come
  // from one assignment continued over two lines, and the word "bad", having no equals sign, is
  // left out.
  EXPECT_EQ(unit.environment,
            (std::vector<std::string>{"VELMOD_BEACON_TEXT=QTH here", "AGWPE_PORT=8010", "VELMOD_QUEUE=9"}));
  // EnvironmentFile= was not reset, so the drop-in adds to the list: one shipped and one new make
  // two.
  EXPECT_EQ(unit.environment_files.size(), 2u);
  EXPECT_EQ(unit.working_directory, "/srv/station");
  // The dash before /srv/station is taken off the path and kept as this flag.
  EXPECT_TRUE(unit.working_directory_may_be_missing);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("override.conf line 8: Environment=\"bad\"", 0), 0u) << problems[0];
  // \s gives a blank that does not split the word, so a\sb is one word. \x41 in hexadecimal and
  // \101 in octal are both "A". The doubled percent sign is passed on unchanged.
  EXPECT_EQ(UnitWords(R"(a\sb "c d" 'e f' \x41\101 100%%)"),
            (std::vector<std::string>{"a b", "c d", "e f", "AA", "100%%"}));
}

TEST(VelmodCommandLine, AsUsersTypeIt) {
  const auto check = ParseVelmodCommandLine({"--unit", "/u/velmod.service", "--check"});
  ASSERT_TRUE(check);
  EXPECT_EQ(check->action, VelmodCommandLine::Action::Check);
  EXPECT_EQ(check->unit, "/u/velmod.service");
  EXPECT_EQ(ParseVelmodCommandLine({"--check", "--unit=/u/x"})->unit, "/u/x");
  EXPECT_EQ(ParseVelmodCommandLine({"-h"})->action, VelmodCommandLine::Action::Help);
  // Help wins over --check, although --check comes first.
  EXPECT_EQ(ParseVelmodCommandLine({"--check", "--help"})->action, VelmodCommandLine::Action::Help);
  EXPECT_EQ(ParseVelmodCommandLine({})->action, VelmodCommandLine::Action::Run);
  // The text is looked for anywhere in the message, so a row may hold just part of it. A near miss
  // gets a suggestion, "-x" gets none. A stray word is reported whether it stands before or after
  // --check.
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } wrong[] = {
      {{"--chek"}, "unknown option --chek (did you mean --check?"},
      {{"--verison"}, "unknown option --verison (did you mean --version?"},
      {{"-x"}, "unknown option -x"},
      {{"--check", "here"}, "\"here\" is no option, and velmod takes no operands"},
      {{"here", "--check"}, "\"here\" is no option"},
      {{"--check", "--unit"}, "--unit needs a value"},
      {{"--unit=/u/x"}, "--unit goes with --check"},
  };
  for (const auto& w : wrong) {
    const auto line = ParseVelmodCommandLine(w.arguments);
    ASSERT_FALSE(line) << w.said;
    EXPECT_NE(line.error().message().find(w.said), std::string::npos) << line.error().message();
  }
}

// Every wrong setting is named with where it was set, not only the first,
// and the rest is read as the service would run with it mended.
TEST(CheckSettings, EachWrongSettingNamedWithWhereItWasSet) {
  // Three settings are wrong: one value above its range, one below and one name that is unknown.
  // VELMOD_HTTP and PATH have no origin and must raise no problem, PATH because it is not one of
  // velmod's names.
  CheckTarget target;
  target.environment = {{"VELMOD_QUEUE", "5000"}, {"VELMOD_SENDER_LIMIT", "0"}, {"VELMOD_QUEUES", "5"},
                        {"VELMOD_HTTP", "off"}, {"PATH", "/usr/bin"}};
  target.origin = {{"VELMOD_QUEUE", "/etc/velmo/velmod.conf line 93"},
                   {"VELMOD_SENDER_LIMIT", "/etc/velmo/velmod.conf line 94"},
                   {"VELMOD_QUEUES", "/etc/velmo/velmod.conf line 95"}};
  const auto checked = CheckSettings(target);
  std::vector<std::string> problems;
  for (const auto& line : checked.lines) {
    // The result holds lines that are in order as well, so only the others are collected.
    if (!line.ok) problems.push_back(line.text);
  }
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("/etc/velmo/velmod.conf line 95: VELMOD_QUEUES is set, but no setting"), std::string::npos);
  EXPECT_NE(problems[1].find("/etc/velmo/velmod.conf line 93: VELMOD_QUEUE=\"5000\" is not a whole number from 1 to 1000"),
            std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("line 94: VELMOD_SENDER_LIMIT=\"0\""), std::string::npos) << problems[2];
  EXPECT_FALSE(checked.options.http.enabled) << "the rest read";
  // 5000 is dropped, not cut down to the limit of 1000.
  EXPECT_EQ(checked.options.limits.max_queued, 50u) << "a wrong one left at its default";
}

}  // namespace
