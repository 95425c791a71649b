// The problems ordwin names in a station list, one line at a time.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ordwin/list_checks.h"

namespace {

std::vector<std::string> Problems(ordwin::ListChecker& checker, std::uint64_t number, const std::string& line) {
  std::vector<std::string> messages;
  for (const auto& problem : checker.Check(number, line)) messages.push_back(problem.message);
  return messages;
}

TEST(ListChecks, ASemicolonInsideAFieldIsNamedAsSuchAndNothingElse) {
  ordwin::ListChecker checker;
  // "Hansen; Jens" in the name: 14 fields, every one after it moved.
  EXPECT_EQ(Problems(checker, 4, "Hansen; Jens;;Vej 1;;5000;Odense C;;;;;OZ7XYZ;;"),
            std::vector<std::string>{"has 14 fields, not 13: a \";\" inside a field? Every field after it moved one place"});
  // Fields past the thirteenth that hold text: dropped, and named.
  EXPECT_EQ(Problems(checker, 8, "Karl Berg;;Bakken 3;;9000;Aalborg;;;;;OZ8KB;a;b;c;d"),
            std::vector<std::string>{"has 15 fields, not 13: what follows field 13 is dropped"});
  // A last ";" with nothing after it is no field.
  EXPECT_TRUE(Problems(checker, 5, "Jens;;Vej 1;;5000;Odense C;;;;;OZ7XYZ;;;").empty());
  // A call with an SSID too long to store: its base call suggested.
  EXPECT_EQ(Problems(checker, 7, "Lars;;Vej 3;;5000;Odense C;;;;;OZ1ABC-10;;"),
            std::vector<std::string>{"field 11 (call sign) \"OZ1ABC-10\" is longer than its 7 characters: cut to "
                                     "\"OZ1ABC-\", it is never found as asked; list its base call \"OZ1ABC\" "
                                     "instead: a question for it with any SSID finds that"});
  // One character is one character.
  EXPECT_EQ(Problems(checker, 6, "Karl;;Vej 2;;5000;Odense C;;;;;OZ2KB;xx;"),
            std::vector<std::string>{"field 12 \"xx\" is longer than its 1 character: cut to \"x\""});
}

}  // namespace

namespace {

// A call listed twice is known once every line is read: named then, in
// the order of the lines, each with the line that answers, whatever the
// case or the characters of the call (letters beyond A to Z are kept by
// their text).
TEST(ListChecks, ACallListedTwiceIsNamedWithTheLineThatAnswers) {
  ordwin::ListChecker checker;  // lines in windows-1252, messages in UTF-8
  const auto line = [](const std::string& call) { return "Name;;Vej 1;;5000;Odense C;;;;;" + call + ";;"; };
  for (const auto& [number, call] : std::vector<std::pair<int, std::string>>{
           {1, "OZ7XYZ"}, {2, "OZ1\xC6\xD8"}, {3, "oz7xyz"}, {4, "OZ2KB"}, {5, "OZ1\xC6\xD8"}, {6, "OZ7XYZ"}}) {
    for (const auto& problem : checker.Check(number, line(call))) {
      EXPECT_NE(problem.kind, ordwin::ListProblemKind::DuplicateCallSign) << "known at the end only";
    }
  }
  std::vector<std::string> named;
  for (const auto& problem : checker.Finish()) named.push_back(std::to_string(problem.line) + ": " + problem.message);
  EXPECT_EQ(named, (std::vector<std::string>{
                       "3: field 11 (call sign) \"OZ7XYZ\" is on line 1 already: that line answers, this one never",
                       "5: field 11 (call sign) \"OZ1ÆØ\" is on line 2 already: that line answers, this one never",
                       "6: field 11 (call sign) \"OZ7XYZ\" is on line 1 already: that line answers, this one never",
                   }));
}

// Many calls, a few listed again at random lines far apart: each later line
// is named with the first, whatever bucket of the grouping its call lands in.
TEST(ListChecks, EveryCallListedAgainIsFoundAmongMany) {
  ordwin::ListChecker checker;
  std::mt19937 random(53);
  std::map<std::string, std::uint64_t> first;
  std::vector<std::string> expected;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::uint64_t number = 1; number <= 30000; ++number) {
    std::string call = "OZ" + std::to_string(random() % 10);
    for (int k = 0; k < 2; ++k) call += letters[random() % letters.size()];
    if (random() % 2) call += "-" + std::to_string(random() % 10);  // 7 characters at most: stored whole
    checker.Check(number, "Name;;Vej 1;;5000;Odense C;;;;;" + call + ";;", false);
    if (const auto [at, added] = first.try_emplace(call, number); !added) {
      expected.push_back(std::to_string(number) + " after " + std::to_string(at->second));
    }
  }
  ASSERT_GT(expected.size(), 100u) << "the table must hold calls listed again";
  std::int64_t total = 0;
  std::vector<std::string> found;
  for (const auto& problem : checker.Finish(1000000, &total)) {
    const auto on_line = problem.message.find("is on line ") + 11;
    found.push_back(std::to_string(problem.line) + " after " +
                    problem.message.substr(on_line, problem.message.find(' ', on_line) - on_line));
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(total, static_cast<std::int64_t>(expected.size()));
}

}  // namespace
