// The operator's blocked senders: patterns with "*" and "?" against the
// whole call, in any case, and what the listener does with a sender they
// match (neither acknowledged nor answered, said once an hour, counted).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/listener_fixture.h"
#include "velmod/questions/sender_patterns.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

TEST(SenderPatterns, WildcardsAgainstTheWholeCallInAnyCase) {
  std::vector<station_folder::ListProblem> problems;
  const auto blocked =
      SenderPatterns::Parse("\xEF\xBB\xBFn0spam*\r\n# spammers\n*-15  # any SSID 15\nOZ?XX\nnot a call!\n\n", &problems);
  EXPECT_EQ(blocked.size(), 3u) << "a byte order mark is no part of the first line";
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 5u);
  EXPECT_NE(problems[0].message.find("\"not a call!\" is no pattern"), std::string::npos) << problems[0].message;
  // A pattern has to cover the call from its first character to its last: "XN0SPAM" fails on the X
  // in front, "OZ1XX-2" on the SSID behind. The question mark stands for exactly one character, so
  // "OZ12XX" fails too.
  const std::pair<const char*, bool> cases[] = {
      {"N0SPAM", true},  {"N0SPAM-7", true}, {"N0SPAMMER", true}, {"XN0SPAM", false},
      {"OZ1ABC-15", true}, {"OZ1ABC-1", false}, {"OZ1XX", true},  {"OZ12XX", false},
      {"OZ1XX-2", false},
  };
  for (const auto& [call, matches] : cases) EXPECT_EQ(blocked.Matches(Call(call)), matches) << call;
  EXPECT_FALSE(SenderPatterns().Matches(Call("N0SPAM"))) << "an empty list blocks nobody";
}

TEST_F(ListenerTest, ABlockedSenderIsNeitherAcknowledgedNorAnsweredAndSaidOnceAnHour) {
  listener.SetBlocked(SenderPatterns::Parse("N0SPAM*\n"));
  const TimePoint t0{};
  // Five messages at minutes 0 to 4, each with its own message number.
  for (int i = 0; i < 5; ++i) Hear("N0SPAM-9", ":OZ9QTH   :oz7xyz{" + std::to_string(i + 1), t0 + i * 1min);
  EXPECT_TRUE(daemon.sent.empty()) << "no ack";
  EXPECT_TRUE(daemon.started.empty()) << "no answer";
  EXPECT_EQ(std::count(daemon.events.begin(), daemon.events.end(), "N0SPAM-9 blocked sender"), 5) << "each counted";
  // Captures by reference, so each call counts the reports as they stand then. Comparing find()
  // with 0 takes only lines that start with this text.
  const auto said = [&] {
    return std::count_if(daemon.reports.begin(), daemon.reports.end(),
                         [](const std::string& line) { return line.find("message from N0SPAM-9") == 0; });
  };
  EXPECT_EQ(said(), 1) << "said once";
  Hear("N0SPAM-9", ":OZ9QTH   :oz7xyz{9", t0 + 61min);
  EXPECT_EQ(said(), 2) << "and again an hour later";
  Hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1", t0 + 62min);
  EXPECT_EQ(daemon.sent.size(), 1u) << "others are answered as ever";
}

}  // namespace
