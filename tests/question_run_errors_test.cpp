// velmo's run in a broken station folder: it stops before sending, with
// the reason; a log it cannot write is said after the sends; the owner's
// count.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/question_run_fixture.h"

namespace {

using namespace velmo;
using namespace testing_support;

// The name becomes the test's suffix, so it may hold only letters and digits. break_it is handed a
// complete station folder, which the fixture has already filled, and spoils one thing in it.
struct BrokenFolderCase {
  std::string name;
  std::function<void(const station_folder::StationFolder&)> break_it;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; a failed
// case is then shown by its name.
void PrintTo(const BrokenFolderCase& c, std::ostream* os) { *os << c.name; }

class RunErrorTest : public QuestionRunTest, public ::testing::WithParamInterface<BrokenFolderCase> {};

TEST_P(RunErrorTest, StopsBeforeSendingWithTheReason) {
  // The folder is broken before Start, so the run meets the damage whenever it first reads the
  // file.
  GetParam().break_it(root);
  QuestionRun& r = Start();
  r.OnStartDelayElapsed();
  // The second tick is delivered although the run stops, so the counts below also cover a late
  // tick: still one close and one error line.
  r.OnResendDelayElapsed();
  EXPECT_TRUE(link.sends.empty());
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(host.ended, ExitFileProblem);
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.rfind("error ", 0) == 0; }), 1);
  // Start set this timer to 10000, so 0 means the run switched it off again.
  EXPECT_EQ(host.timers[0], 0);
  EXPECT_FALSE(testing_support::Exists(root.log()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorTest,
    ::testing::Values(
        BrokenFolderCase{"MissingSettings", [](const station_folder::StationFolder& f) { std::filesystem::remove(f.settings()); }},
        BrokenFolderCase{"ShortSettings", [](const station_folder::StationFolder& f) { WriteFile(f.settings(), "OZ9QTH\r\nAPRS\r\n"); }},
        BrokenFolderCase{"MissingRequest", [](const station_folder::StationFolder& f) { std::filesystem::remove(f.request()); }},
        BrokenFolderCase{"CallTooLong", [](const station_folder::StationFolder& f) { WriteFile(f.request(), "OZ1ABCD-15\r\n"); }},
        BrokenFolderCase{"StationFileUnreadable",
                         [](const station_folder::StationFolder& f) {
                           // A folder under the file's name makes reading fail even for root, whom
                           // file permissions would not stop. The file goes first because
                           // create_directory cannot take a name that a file holds.
                           std::filesystem::remove(f.stations());
                           std::filesystem::create_directory(f.stations());
                         }}),
    [](const auto& info) { return info.param.name; });

TEST_F(QuestionRunTest, LogFailureIsReportedAfterTheSends) {
  std::filesystem::create_directory(root.log());  // a folder where the log should be
  QuestionRun& r = Start();
  r.OnStartDelayElapsed();
  r.OnResendDelayElapsed();
  EXPECT_EQ(link.sends.size(), 2u);
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(host.ended, ExitFileProblem);
  // The last event is the end of the process, so the one before it must be the error that names
  // the log.
  EXPECT_NE(events.at(events.size() - 2).find("qthserv.txt"), std::string::npos) << events.at(events.size() - 2);
}

TEST_F(QuestionRunTest, OwnerCountIsShownSentAndLogged) {
  // OZ1OWN is the call on the third line of the fixture's settings, which makes this the owner
  // asking.
  WriteFile(root.request(), "OZ1OWN\r\n");
  // Two lines in the log give the count of 2. The run adds its own line afterwards, so that one is
  // not counted.
  WriteFile(root.log(), "a\r\nb\r\n");
  std::filesystem::remove(root.stations());
  QuestionRun& r = Start("Antal");
  r.OnStartDelayElapsed();
  r.OnResendDelayElapsed();
  EXPECT_NE(std::find(events.begin(), events.end(), "list Antal = 2"), events.end());
  EXPECT_EQ(link.sends.at(0).rfind("APRS,WIDE2-2 :OZ1OWN   :Antal = 2{", 0), 0u);
  EXPECT_EQ(Log(), "a\r\nb\r\n16-12-2026-14:41:25 OZ1OWN   Antal = 2\r\n");
  EXPECT_FALSE(testing_support::Exists(root.stations()));
}

}  // namespace
