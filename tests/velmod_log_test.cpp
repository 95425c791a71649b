#include <gtest/gtest.h>

#include "velmod_runtime/velmod_log.h"

namespace {

// Heard text may hold anything; in the log it never makes a line of its own.
TEST(VelmodLog, OneLineWhateverTheTextHolds) {
  EXPECT_EQ(velmod_runtime::VelmodLogLine("copy of \"q\r\nvelmod: stopped\" from OZ1ABC"),
            "velmod: copy of \"q??velmod: stopped\" from OZ1ABC\n");
  EXPECT_EQ(velmod_runtime::VelmodLogLine("\xD8z\x7F\x1B[2J"), "velmod: \xC3\x98z??[2J\n");
}

}  // namespace
