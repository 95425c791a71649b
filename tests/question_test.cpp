#include <gtest/gtest.h>

#include "velmod/questions/question.h"

namespace {

using velmod::ParseQuestion;

TEST(Question, FirstWordIsTheKeyAndASecondUAsksForTheLongForm) {
  EXPECT_EQ(ParseQuestion("  oz7xyz   U extra").key, "oz7xyz");
  EXPECT_EQ(ParseQuestion("oz7xyz U").form, station_folder::AnswerForm::Long);
  EXPECT_EQ(ParseQuestion("oz7xyz uu").form, station_folder::AnswerForm::Short);
}

}  // namespace

namespace {

// What may be looked up, and what is answered with how to ask instead:
// another robot's answer must not draw a lookup (and so an answer) each time.
TEST(Question, OnlyACallSignOrTheCountCanBeAQuestion) {
  struct Case {
    const char* text;
    bool question;
  } cases[] = {
      {"oz7xyz", true},        {" OZ1ABC-7 ", true},     {"oz7xyz u", true},   {"OZ1ABC-15 U", true},
      {"W1AW", true},          {"antal", true},          {"ANTAL", true},      {"antal x", true},
      {"Unknown command. Send HELP", false},             {"hello", false},     {"OZ1ABC-7 is here", true},
      {"oz7xyz please", true}, {"OZ1ABC?", false},      {"12345", false},     {"OZ1ABCDEFG", false},
      {"OZ1ABC-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(velmod::CanBeQuestion(c.text), c.question) << c.text;
}

}  // namespace
