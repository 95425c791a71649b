// "Where is it now?": velmod, whole, on a simulated Env, keeps where each
// station it hears was last and answers "CALL p" itself, acknowledged and
// numbered as its other replies, and never for a call the privacy list names.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/velmod_daemon_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

TEST_F(VelmodDaemonTest, AStationHeardIsAnsweredWithWhereItWasLast) {
  options_.position = aprs::Position{55.3959, 10.3883, 0};
  WriteFile(fixture_.station.privacy(), "OZ3GHI hide\n");
  StartDaemon();
  // A handheld's Mic-E position (N 55 20.00, E 010 20.50), then a station
  // on the privacy list.
  Engine().Say(HeardTo("OZ1ABC-7", "UU2P00", "`&0Nl!/>"));
  Engine().Say(Heard("OZ3GHI", "!5520.00N/01020.00E-"));
  Run(10min);
  const auto ask = [&](const std::string& text) {
    Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :" + text));
    Run(4s);
    return Frames(Engine().Heard());
  };
  auto frames = ask("oz1abc p{5");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :ack5");
  EXPECT_EQ(frames[1], "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :OZ1ABC-7 JO55EI 8 km SW of OZ9QTH, 10 min ago{1");
  EXPECT_EQ(env_.aside_done, 0) << "nothing looked up: velmod answers it from what it heard";
  frames = ask("OZ3GHI p{6");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :OZ3GHI not heard{2") << "the privacy list's call";
  frames = ask("OZ7XYZ p{7");
  EXPECT_EQ(frames.at(1), "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :OZ7XYZ not heard{3");
  // Each answered as a lookup is: a line in the log, an event and a count.
  EXPECT_EQ(Logged("\"oz1abc p\" from OZ2DEF on radio: answered with where OZ1ABC was heard: "
                   "OZ1ABC-7 JO55EI 8 km SW of OZ9QTH"),
            1);
  EXPECT_EQ(daemon_->Snapshot().position_answers_total, 3u);

  // The page: the stations kept, the newest without the privacy list's,
  // and a position report that cannot be read counted, not kept.
  Engine().Say(Heard("OZ5BAD", "!9903.50N/01020.00E-"));
  Run(1s);
  auto page = daemon_->Snapshot();
  EXPECT_EQ(page.positions_kept, 2u);
  EXPECT_EQ(page.position_frames, 2u);
  EXPECT_EQ(page.positions_undecodable, 1u);
  ASSERT_EQ(page.newest_heard.size(), 1u);
  EXPECT_EQ(page.newest_heard[0].station, "OZ1ABC-7");
  EXPECT_EQ(page.newest_heard[0].distance, "8 km SW");

  // Kept across a stop and a start.
  env_.Raise(SIGTERM);
  Run(15s);
  daemon_.reset();
  StartDaemon();
  frames = ask("oz1abc-7 p{8");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].substr(0, frames[1].rfind(',')), "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :OZ1ABC-7 JO55EI 8 km SW of OZ9QTH");
}

// What askers most often get wrong is not answered but not unseen either:
// a message for a call near the station's (its base call, another SSID
// such as the engine's own, the owner's) is counted per call, shown on the
// page and said once a call an hour; a stranger's traffic is not.
TEST_F(VelmodDaemonTest, MessagesForACallNearTheStationsAreCountedAndSaidOnceAnHour) {
  StartDaemon();
  for (const char* to : {"OZ9QTH-1", "OZ9QTH-10", "OZ1OWN-7", "OZ9QTH-1", "OZ5OTHER"}) {
    Engine().Say(Heard("OZ2DEF", ":" + aprs::PaddedAddressee(to) + ":oz1abc{9"));
    Run(2s);
  }
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{}) << "neither acknowledged nor answered";
  const auto page = daemon_->Snapshot();
  ASSERT_EQ(page.near_calls.size(), 3u) << "the stranger's call is none of them";
  EXPECT_EQ(page.near_calls[0].call, "OZ9QTH-1");
  EXPECT_EQ(page.near_calls[0].messages, 2u);
  EXPECT_EQ(page.near_calls[0].last_sender, "OZ2DEF");
  EXPECT_EQ(page.near_calls[2].call, "OZ9QTH-10");
  EXPECT_EQ(Logged("message for OZ9QTH-1 from OZ2DEF"), 1) << "once a call an hour";
  EXPECT_EQ(Logged("message for OZ1OWN-7 from OZ2DEF on radio not answered: the station answers as "
                   "OZ9QTH"),
            1) << "the owner's call";
  Run(61min);
  Engine().Say(Heard("OZ2DEF", ":OZ9QTH-1 :oz1abc{10"));
  Run(2s);
  EXPECT_EQ(Logged("message for OZ9QTH-1 from OZ2DEF"), 2) << "said again after the hour";
  EXPECT_EQ(daemon_->Snapshot().near_calls[0].messages, 3u);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

std::string KeptLine(int i, const std::string& lat = "55.5", long long seconds = 1797500000) {
  return "N" + std::to_string(i) + "X " + lat + " 10.5 0 " + std::to_string(seconds + i) + " radio\n";
}

// What an earlier velmod kept is read back a part at a time while the loop
// turns; a line that is none (a latitude of nan, a time centuries ago or
// ahead of the clock) is named with the file and its line, and dropped.
TEST_F(VelmodDaemonTest, AKeptFileIsReadBackWholeItsBrokenLinesNamedAndDropped) {
  std::string kept;
  for (int i = 0; i < 30000; ++i) kept += KeptLine(i);
  kept += "OZ1NAN nan 10.5 0 1797500000 radio\n";
  kept += "OZ1OLD 55.5 10.5 0 -6000000000 radio\n";
  kept += "OZ1NEW 55.5 10.5 0 1897500000 radio\n";
  WriteFile(fixture_.station.velmod_positions(), kept);
  options_.positions_kept = 30000;
  StartDaemon();
  const std::string path = fixture_.station.velmod_positions();
  EXPECT_EQ(Logged(path + ": line 30001 \"OZ1NAN nan 10.5 0 1797500000 radio\": the latitude \"nan\" is no number: dropped"), 1);
  EXPECT_EQ(Logged(path + ": line 30002 \"OZ1OLD 55.5 10.5 0 -6000000000 radio\": the time heard \"-6000000000\" is before 2000: dropped"), 1);
  EXPECT_EQ(Logged(path + ": line 30003 \"OZ1NEW 55.5 10.5 0 1897500000 radio\": the time heard \"1897500000\" is ahead of the clock: dropped"), 1);
  EXPECT_EQ(Logged(path + ": 30000 stations' last positions, 3 lines that are none dropped"), 1);
  EXPECT_GT(env_.aside_done, 10) << "read a part at a time";
  int number = 5;
  for (const char* station : {"N0X", "N29999X"}) {
    Engine().Say(Heard("OZ2DEF", std::string(":OZ9QTH   :") + station + " p{" + std::to_string(number++)));
    Run(4s);
    const auto frames = Frames(Engine().Heard());
    ASSERT_EQ(frames.size(), 2u) << station;
    EXPECT_NE(frames[1].find(std::string(":") + station + " JO55GM"), std::string::npos) << frames[1];
  }
}

// The file is made a slice of stations at a time, each written aside, and
// takes the old file's place only once whole; a disk that is full is said
// once, and the file written at the next interval.
TEST_F(VelmodDaemonTest, ThePositionsAreWrittenASliceAtATimeAndInPlaceOnlyWhole) {
  std::string kept;
  for (int i = 0; i < 10000; ++i) kept += KeptLine(i);
  const std::string path = fixture_.station.velmod_positions();
  WriteFile(path, kept);
  StartDaemon();
  Engine().Say(Heard("OZ3GHI", "!5520.00N/01020.00E-"));
  Run(14min);
  EXPECT_EQ(ReadFile(path), kept) << "not due yet";
  const int pieces = env_.aside_done;
  env_.disk.no_space = true;
  Run(2min);
  EXPECT_EQ(ReadFile(path), kept) << "a full disk leaves the kept file as it was";
  EXPECT_EQ(Logged("the positions heard cannot be kept for a restart: " + path + ": cannot write: No space left on device"),
            1);
  env_.disk.no_space = false;
  // Turn by turn through the next write: the old file stands until the new
  // one is whole.
  env_.set_horizon(env_.Now() + 20min);
  int turns = 0;
  while (ReadFile(path) == kept && turns < 100000) {
    daemon_->Turn();
    ++turns;
  }
  const std::string written = ReadFile(path);
  EXPECT_EQ(written.substr(0, kept.size()), kept) << "the kept stations first, the least recent first";
  EXPECT_EQ(written.substr(kept.size(), 15), "OZ3GHI 55.33333");
  EXPECT_GE(env_.aside_done - pieces, 3) << "10,001 stations written in slices";

  // velmod gone in the middle of the next write (a crash): the file is the
  // last whole one, and the next velmod reads it.
  Engine().Say(Heard("OZ4JKL", "!5520.00N/01020.00E-"));
  Run(14min);
  env_.set_horizon(env_.Now() + 5min);
  for (turns = 0; env_.aside_waiting() == 0 && turns < 100000; ++turns) daemon_->Turn();
  daemon_->Turn();
  ASSERT_GT(env_.aside_waiting(), 0u) << "a write under way";
  daemon_.reset();
  env_.RunFor(1s);  // what was under way aside ends with no velmod to tell
  EXPECT_EQ(ReadFile(path), written);
  StartDaemon();
  EXPECT_EQ(Logged(path + ": 10001 stations' last positions"), 1);
}

}  // namespace
