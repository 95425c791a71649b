/*
 * Seven waits in a row: each doubles the last until 32 would pass the cap, so 30 repeats; a reset
 * restarts at 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "velmod/links/backoff.h"

namespace {

using velmod_runtime::Backoff;

TEST(Backoff, DoublesToHalfAMinuteAndStartsOverOnceLinked) {
  Backoff backoff;
  std::vector<long> waits;
  for (int i = 0; i < 7; ++i) waits.push_back(static_cast<long>(backoff.NextWait().count()));
  EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 30, 30}));
  backoff.Reset();
  EXPECT_EQ(backoff.NextWait().count(), 1);
}

}  // namespace
