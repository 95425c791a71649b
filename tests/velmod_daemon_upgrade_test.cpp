// An upgrade loses nothing: the files the builds before this one kept (one
// ran velmo for each question, the next answered itself) are read and
// answered by this one. The files are as those builds wrote them, killed
// with an answer awaited and a question waiting behind it; only their
// times are moved to the test's clock.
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

// The first lines of each file, as both builds wrote them.
const std::string kQuestionsHead =
    "velmod questions 2\n"
    "# Questions velmod acknowledged and has not answered yet, a line for each change; velmod\n"
    "# answers the kept ones when it starts again. velmod writes this file: do not edit it.\n"
    "# kept ID HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION | answering ID | waiting ID | settled ID\n";
const std::string kAnswersHead = "# velmod: answer parts sent and not acknowledged yet; velmod writes this file\n";
const std::string kNumbersHead = "# velmod: the next message number of the answers to each asker\n";

class UpgradeTest : public VelmodDaemonTest {
 protected:
  // What the build before kept: OZ1ABC's answer passed on (its first copy
  // out, its request log line owed by its velmo), OZ2DEF's question
  // acknowledged and waiting, OZ1ABC's next message number.
  void KeptByTheBuildBefore() {
    const auto at = [&](std::chrono::seconds from_now) { return velmod::UtcText(env_.WallNow() + from_now); };
    WriteFile(fixture_.station.velmod_questions(),
              kQuestionsHead +
              "kept 1 " + at(-8s) + " radio OZ1ABC 12 OZ9QTH oz7xyz\n"
              "kept 2 " + at(-8s) + " radio OZ2DEF 3 OZ9QTH oz2kb\n"
              "answering 1\n");
    WriteFile(fixture_.station.velmod_answers(),
              kAnswersHead +
              "part " + at(-6s) + " 0 radio OZ9QTH APRS,WIDE2-2 OZ1ABC 1 :OZ1ABC   :OZ7XYZ-Jens-Odense C{1\n"
              "owed " + at(66s) + " OZ1ABC OZ7XYZ-Jens-Odense C\n");
    WriteFile(fixture_.station.velmod_numbers(), kNumbersHead + "OZ1ABC 5\n");
  }

  // What the release that answered itself kept: OZ1ABC's answer out (its
  // part awaited, its log line not written yet), OZ2DEF's question
  // acknowledged and waiting, OZ3GHI's answered (settled: a retry is a
  // repeat), the askers' next numbers.
  void KeptByTheReleaseBefore() {
    const auto at = [&](std::chrono::seconds from_now) { return velmod::UtcText(env_.WallNow() + from_now); };
    WriteFile(fixture_.station.velmod_questions(),
              kQuestionsHead +
              "kept 3 " + at(-60s) + " radio OZ3GHI 9 OZ9QTH oz7xyz\n"
              "settled 3\n"
              "kept 4 " + at(-20s) + " radio OZ1ABC 12 OZ9QTH oz7xyz\n"
              "kept 5 " + at(-15s) + " radio OZ2DEF 3 OZ9QTH oz2kb\n"
              "answering 4\n");
    WriteFile(fixture_.station.velmod_answers(),
              kAnswersHead +
              "part " + at(-6s) + " 0 radio OZ9QTH APRS,WIDE2-2 OZ1ABC 6 :OZ1ABC   :OZ7XYZ-Jens-Odense C{6\n"
              "log OZ1ABC 6,7,8,9 - OZ7XYZ-Jens-Odense C\n");
    WriteFile(fixture_.station.velmod_numbers(), kNumbersHead + "OZ3GHI 10\nOZ1ABC 10\n");
  }
};

// The release before's awaited part is sent again until acknowledged and
// its log line written once; the waiting question is answered; a retry of
// the settled one is a repeat, not answered again; the numbers go on.
TEST_F(UpgradeTest, WhatTheReleaseBeforeKeptIsReadAndAnsweredOnce) {
  KeptByTheReleaseBefore();
  StartDaemon();
  Run(30s);
  EXPECT_EQ(Logged("kept question from OZ2DEF \"oz2kb\" (heard on radio) taken again"), 1);
  const auto heard = Frames(Engine().Heard());
  EXPECT_EQ(std::count(heard.begin(), heard.end(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{6")), 1)
      << "the awaited part sent again 31 s after its last copy";
  EXPECT_NE(std::find(heard.begin(), heard.end(), AnswerTo("OZ2DEF", "Not in the list.{1")), heard.end());
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack6"));
  Engine().Say(Heard("OZ3GHI", ":OZ9QTH   :oz7xyz{9"));
  Run(2s);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{13"));
  Run(40s);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
              return line.ends_with(" OZ1ABC   OZ7XYZ-Jens-Odense C\r");
            }), 2) << "the kept answer's line once, and the new question's";
  const auto later = Frames(Engine().Heard());
  EXPECT_EQ(std::count(later.begin(), later.end(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{6")), 0) << "acknowledged";
  EXPECT_EQ(std::count(later.begin(), later.end(), AnswerTo("OZ3GHI", "OZ7XYZ-Jens-Odense C{10")), 0)
      << "the settled question's retry is not answered again";
  EXPECT_NE(std::find(later.begin(), later.end(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{10")), later.end())
      << "its numbers go on";
}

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
