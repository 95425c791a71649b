// The real velmo against a scripted engine that misbehaves: every run ends
// within a few seconds over its delays, never crashes, reports what it could
// not send, and logs its line only when its answer went out (status 0; an
// answer that did not reach the engine is status 4 and no line).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/fake_engine.h"
#include "tests/station_fixture.h"
#include "tests/temp_folder.h"

// POSIX leaves it to the program to declare this; Run copies the child's variables from it.
extern char** environ;

namespace {

using namespace std::string_literals;

using testing_support::EngineFrame;
using testing_support::EngineScript;
using testing_support::FakeEngine;
using testing_support::ReadFile;
using testing_support::WriteFile;

// status keeps -1 when velmo could not be started. Otherwise it is the exit code, or 128 plus the
// signal number when a signal ended the run.
struct RunResult {
  int status = -1;
  double seconds = 0;
  std::string out, err;
};

class VelmoFaultTest : public ::testing::Test {
 protected:
  // Runs velmo in the station folder against the engine at port, resend delay 300 ms.
  RunResult Run(int port) {
    // The child gets the test's own environment without the variables that steer velmo, so that
    // settings in the caller's shell cannot change the outcome.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("AGWPE_", 0) != 0 && entry.rfind("VELMO_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) {
        env_strings.push_back(entry);
      }
    }
    env_strings.push_back("AGWPE_PORT=" + std::to_string(port));
    env_strings.push_back("VELMO_START_DELAY_MS=0");
    env_strings.push_back("VELMO_RESEND_DELAY_MS=300");
    std::vector<char*> env;
    // Pointers are taken only after the last push_back, since a growing vector moves its strings.
    // env_strings must then stay untouched until the spawn.
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added, and the test's own working folder
    // stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = folder / "out", err = folder / "err";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = VELMO_PATH, key = "oz7xyz";
    char* argv[] = {program.data(), key.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    RunResult result;
    // A failed spawn returns the initial status -1, which is neither 0 nor 4, so the caller's
    // check fails.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0) return result;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A hung run is a failure: stop it after 30 s.
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only a child that is still running gives 0 here. One already reaped by the loop gives -1 and
    // leaves status as the loop stored it.
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A run stopped by the SIGKILL above becomes 128 + 9 = 137, which no case expects.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }

  // Ties exit status and log together: answered means status 0 and the line present, otherwise
  // status 4 and the line absent. A log that was never created counts as empty.
  void ExpectEndedAndLoggedIfAnswered(const RunResult& r, bool answered) {
    EXPECT_EQ(r.status, answered ? 0 : 4) << r.err;
    EXPECT_LT(r.seconds, 0.3 + 6.0) << "the run must end within a few seconds over its delays";
    const std::string log = std::filesystem::exists(station.log()) ? ReadFile(station.log()) : "";
    EXPECT_EQ(log.find("OZ1ABC   OZ7XYZ-Jens-Odense C\r\n") != std::string::npos, answered) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;  // no sanitizer report
  }

  // Must stay first: members are initialized in declaration order, and the two references below
  // are bound through it.
  testing_support::StationFixture fixture;
  testing_support::TempFolder& folder = fixture.folder;
  const station_folder::StationFolder& station = fixture.station;
};

TEST_F(VelmoFaultTest, NothingListening) {
  const RunResult r = Run(testing_support::ClosedPort());
  ExpectEndedAndLoggedIfAnswered(r, false);
  EXPECT_NE(r.err.find("Kan ikke få forbindelse"), std::string::npos);
  EXPECT_NE(r.err.find("frame not sent: no link"), std::string::npos);
}

// What one script should lead to. A failed send and an answer can go together: one copy that went
// out is enough for answered, even if the next one fails.
struct FaultCase {
  std::string name;
  EngineScript script;
  bool engine_reached;       // AGWStartPoll succeeds
  int frames_sent;           // V frames the engine must have received
  bool send_failure_reported;
  bool answered;  // an answer went out: logged, status 0
};

// GoogleTest finds this by argument-dependent lookup; otherwise a failing case would be shown as
// raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class VelmoEngineFaultTest : public VelmoFaultTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(VelmoEngineFaultTest, EndsInTimeReportsAndLogsOnlyWhatWentOut) {
  const FaultCase& c = GetParam();
  FakeEngine engine(c.script);
  const RunResult r = Run(engine.port());
  // Called once velmo has ended, so no more frames can come from it.
  const auto frames = engine.Finish();
  ExpectEndedAndLoggedIfAnswered(r, c.answered);
  EXPECT_EQ(r.err.find("Kan ikke få forbindelse") == std::string::npos, c.engine_reached) << r.err;
  EXPECT_EQ(r.err.find("frame not sent") != std::string::npos, c.send_failure_reported) << r.err;
  const auto sent = std::count_if(frames.begin(), frames.end(), [](auto& f) { return f.header.kind == engine::FrameKind::SendUnprotoVia; });
  EXPECT_EQ(sent, c.frames_sent);
  for (const auto& f : frames) {
    if (f.header.kind == engine::FrameKind::SendUnprotoVia) {
      // The 22 bytes are a count of 1, the digipeater padded with NULs to 10, and the 11 of
      // ":OZ1ABC   :". The s suffix keeps the literal from ending at its first NUL.
      EXPECT_EQ(f.data.substr(0, 22), "\x01WIDE2-2\0\0\0:OZ1ABC   :"s);
    }
  }
}

// Healthy sets the norm of two V frames, the answer and its resend; late answers and unasked
// frames must not change it. In HugeAnnouncedLength one byte follows an announced length of almost
// 4 GiB, so waiting for the rest would never end.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoEngineFaultTest,
    ::testing::Values(
        FaultCase{"Healthy", {}, true, 2, false, true},
        FaultCase{"NeverAnswersTheRegistration", {.answer = EngineScript::Answer::Never}, false, 0, true, false},
        FaultCase{"AnswersLate", {.answer_delay_ms = 1500}, true, 2, false, true},
        FaultCase{"RefusesTheCall", {.answer = EngineScript::Answer::Refuse}, false, 0, true, false},
        FaultCase{"ClosesAfterTheRegistration", {.close_after_answer = true}, true, 0, true, false},
        FaultCase{"ClosesBetweenTheSends", {.close_after_frames = 2}, true, 1, true, true},
        FaultCase{"UnaskedAndMalformedFrames",
                  {.before_answer = EngineFrame('K', "\x00garbage"s) + EngineFrame('?', std::string(300, '\xff')) +
                                    EngineFrame('X', "") + std::string(36, '\0'),
                   .after_answer = EngineFrame('U', std::string(70000, 'u'))},
                  true, 2, false, true},
        FaultCase{"HugeAnnouncedLength", {.before_answer = EngineFrame('K', "x", 0xFFFFFFF0u)}, false, 0, true, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
