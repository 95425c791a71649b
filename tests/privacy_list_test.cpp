// The operator's privacy list as velmo and velmod read it: one call a line,
// the stricter of two winning, a line that is no entry hiding the call it
// names (and named with its line), a byte order mark skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_folder/privacy_list.h"

namespace {

TEST(PrivacyList, OneCallALineTheStricterWins) {
  const auto list = station_folder::PrivacyList::Parse("OZ1ABC town\nOZ1ABC-3 hide\n\n  oz5mno   TOWN  # asked\n");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.For("oz1abc-7"), station_folder::PrivacyChoice::Hide);
  EXPECT_EQ(list.For("OZ5MNO"), station_folder::PrivacyChoice::Town);
  EXPECT_EQ(station_folder::PrivacyList::Line("oz4jkl-9", station_folder::PrivacyChoice::Town), "OZ4JKL town\n");
}

// A line that names a call but is no entry hides the call: a typo must not
// put a name and an address on the air. Each is named with its line
// number and the word meant; a line with no call hides nothing.
TEST(PrivacyList, ALineThatIsNoEntryHidesTheCallItNamesAndIsNamedWithItsLine) {
  std::vector<station_folder::ListProblem> problems;
  const auto list = station_folder::PrivacyList::Parse(
      "# asked by letter\nW1QTH hid\nOZ2DEF\r\nOZ3GHI private\nhide OZ4JKL\nOZ5MNO town hide\nnot a call!\nOZ6PQR tonw\n",
      &problems);
  const struct {
    std::size_t line;
    const char* call;
    const char* said;
  } cases[] = {
      {2, "W1QTH", "\"W1QTH hid\": \"hid\" is neither hide nor town (did you mean hide?); W1QTH is not answered at all"},
      {3, "OZ2DEF", "\"OZ2DEF\": no word after the call (hide or town); OZ2DEF is not answered at all"},
      {4, "OZ3GHI", "\"private\" is neither hide nor town (did you mean hide?)"},
      {5, "OZ4JKL", "\"hide OZ4JKL\": the call comes first (\"CALL hide\"); OZ4JKL is not answered at all"},
      {6, "OZ5MNO", "more than a call and one word; OZ5MNO is not answered at all"},
      {8, "OZ6PQR", "\"tonw\" is neither hide nor town (did you mean town?)"},
  };
  ASSERT_EQ(problems.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& problem = i < 5 ? problems[i] : problems[i + 1];
    EXPECT_EQ(problem.line, c.line) << c.call;
    EXPECT_NE(problem.message.find(c.said), std::string::npos) << problem.message;
    EXPECT_EQ(list.For(c.call), station_folder::PrivacyChoice::Hide) << c.call << " hidden";
  }
  EXPECT_EQ(problems[5].line, 7u);
  EXPECT_NE(problems[5].message.find("no call sign in it"), std::string::npos) << problems[5].message;
  EXPECT_EQ(station_folder::ListProblemText("rcommand/privacy.txt", problems[0]).rfind("rcommand/privacy.txt line 2: ", 0), 0u);
}

// A list saved with a UTF-8 byte order mark (as Windows editors save it)
// keeps its first line.
TEST(PrivacyList, AByteOrderMarkIsNoPartOfTheFirstLine) {
  std::vector<station_folder::ListProblem> problems;
  const auto list = station_folder::PrivacyList::Parse("\xEF\xBB\xBFOZ1ABC hide\nOZ2DEF town\n", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(list.For("OZ1ABC"), station_folder::PrivacyChoice::Hide);
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
