/*
 * Parses sample questions: leading and repeated spaces are skipped, the key keeps its case, uu is
 * no U.
 */
#include <gtest/gtest.h>

#include "velmod/question.h"

namespace {

using velmod::ParseQuestion;

TEST(Question, FirstWordIsTheKeyAndASecondUAsksForTheLongForm) {
  EXPECT_EQ(ParseQuestion("  oz7xyz   U extra").key, "oz7xyz");
  EXPECT_TRUE(ParseQuestion("oz7xyz U").long_form);
  EXPECT_FALSE(ParseQuestion("oz7xyz uu").long_form);
}

}  // namespace
