/*
 * Drives a window of 30 minutes and three keys with times passed in by the test, so expiry and
 * eviction are checked without waiting.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "velmod/questions/repeat_window.h"

namespace {

using namespace velmod;

TEST(RepeatWindow, RemembersForItsTimeAndStaysBounded) {
  const auto t0 = std::chrono::steady_clock::now();
  RepeatWindow window(std::chrono::minutes(30), 3);
  window.Remember("a", t0);
  window.Remember("b", t0 + std::chrono::minutes(10));
  EXPECT_TRUE(window.Contains("a", t0 + std::chrono::minutes(29)));
  EXPECT_FALSE(window.Contains("a", t0 + std::chrono::minutes(30)));
  EXPECT_TRUE(window.Contains("b", t0 + std::chrono::minutes(30)));
  window.Remember("b", t0 + std::chrono::minutes(35));  // starts over
  EXPECT_TRUE(window.Contains("b", t0 + std::chrono::minutes(50)));
  // Four new keys of one age for three places: "c", put in first, has to give way, and "f", put in
  // last, stays.
  for (const char* key : {"c", "d", "e", "f"}) window.Remember(key, t0 + std::chrono::minutes(36));
  EXPECT_LE(window.size(), 3u);
  EXPECT_FALSE(window.Contains("c", t0 + std::chrono::minutes(36))) << "the oldest went first";
  EXPECT_TRUE(window.Contains("f", t0 + std::chrono::minutes(36)));
}

}  // namespace
