// An upgrade loses nothing: the files the build before this one kept (it
// ran velmo for each question) are read and answered by this one. The
// files are as that build wrote them, killed while its velmo waited to
// send its answer's second copy, with a question waiting behind it; only
// their times are moved to the test's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station_folder/request_log.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/questions/kept_questions.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class UpgradeTest : public VelmodDaemonTest {
 protected:
  // What the build before kept: OZ1ABC's answer passed on (its first copy
  // out, its request log line owed by its velmo), OZ2DEF's question
  // acknowledged and waiting, OZ1ABC's next message number.
  void KeptByTheBuildBefore() {
    const auto at = [&](std::chrono::seconds from_now) { return velmod::UtcText(env_.WallNow() + from_now); };
    WriteFile(fixture_.station.velmod_questions(),
              "velmod questions 2\n"
              "# Questions velmod acknowledged and has not answered yet, a line for each change; velmod\n"
              "# answers the kept ones when it starts again. velmod writes this file: do not edit it.\n"
              "# kept ID HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION | answering ID | waiting ID | settled ID\n"
              "kept 1 " + at(-8s) + " radio OZ1ABC 12 OZ9QTH oz7xyz\n"
              "kept 2 " + at(-8s) + " radio OZ2DEF 3 OZ9QTH oz2kb\n"
              "answering 1\n");
    WriteFile(fixture_.station.velmod_answers(),
              "# velmod: answer parts sent and not acknowledged yet; velmod writes this file\n"
              "part " + at(-6s) + " 0 radio OZ9QTH APRS,WIDE2-2 OZ1ABC 1 :OZ1ABC   :OZ7XYZ-Jens-Odense C{1\n"
              "owed " + at(66s) + " OZ1ABC OZ7XYZ-Jens-Odense C\n");
    WriteFile(fixture_.station.velmod_numbers(),
              "# velmod: the next message number of the answers to each asker\nOZ1ABC 5\n");
  }
};

// The waiting question is answered, the awaited part sent again until
// acknowledged, the line its velmo owed written once that velmo must have
// ended (no answer is logged before it), and the asker's numbers go on.
TEST_F(UpgradeTest, WhatTheBuildBeforeKeptIsReadAndAnswered) {
  KeptByTheBuildBefore();
  StartDaemon();
  Run(30s);
  EXPECT_EQ(Logged("kept question from OZ2DEF \"oz2kb\" (heard on radio) taken again"), 1);
  EXPECT_EQ(Logged("kept question from OZ1ABC \"oz7xyz\" (heard on radio): its answer was going out when velmod "
                   "stopped; not answered again"),
            1);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{1")})
      << "the awaited part sent again 31 s after its last copy; nothing answered before the owed line";
  EXPECT_TRUE(LogLines().empty());
  Run(40s);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" OZ1ABC   OZ7XYZ-Jens-Odense C\r")) << "the line its velmo owed";
  EXPECT_TRUE(lines[1].ends_with(" OZ2DEF   Not in the list.\r")) << "then the waiting question's";
  EXPECT_EQ(Logged("the request log line of the answer to OZ1ABC begun before the restart is written"), 1);
  Engine().Heard();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{13"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).back(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{5")) << "its numbers go on";
}

// The velmo of the build before wrote its line before it was stopped:
// the log's last line is that answer, and it is not written again.
TEST_F(UpgradeTest, ALineItsVelmoWroteIsNotWrittenAgain) {
  KeptByTheBuildBefore();
  ASSERT_TRUE(station_folder::AppendRequestLogLine(
      fixture_.station.log(), station_folder::RequestLogLine("04-01-27", "21:43:50", "OZ1ABC", "OZ7XYZ-Jens-Odense C")));
  StartDaemon();
  Run(70s);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" OZ1ABC   OZ7XYZ-Jens-Odense C\r"));
  EXPECT_TRUE(lines[1].ends_with(" OZ2DEF   Not in the list.\r"));
  EXPECT_EQ(Logged("the request log line of the answer to OZ1ABC begun before the restart was written before the restart"),
            1);
}

}  // namespace
