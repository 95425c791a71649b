// The link library against a scripted engine on loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "engine/agwdll32.h"
#include "base/unique_fd.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"
#include "tests/fake_engine.h"

namespace {

using testing_support::EngineFrame;
using testing_support::EngineScript;
using testing_support::FakeEngine;

class AgwLibraryTest : public ::testing::Test {
 protected:
  // The link closes before the engine is waited for: the engine ends when
  // its client goes.
  void TearDown() override {
    AGWClose();
    engine_.reset();
  }
  FakeEngine& Engine(EngineScript script = {}) { return engine_.emplace(std::move(script)); }

  std::int16_t StartPoll(const FakeEngine& engine, const std::string& call = "OZ9QTH") {
    setenv("AGWPE_HOST", "127.0.0.1", 1);
    setenv("AGWPE_PORT", std::to_string(engine.port()).c_str(), 1);
    return AGWStartPoll(call.c_str(), "VELMO", static_cast<std::int32_t>(call.size()), 5);
  }
  static std::int16_t Put(const std::string& address, const std::string& data, int kind = 'V') {
    return AGWPutData(address.c_str(), data.c_str(), kind, static_cast<std::int32_t>(data.size()), 0);
  }
  std::optional<FakeEngine> engine_;

  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
};

TEST_F(AgwLibraryTest, RegistersSendsAndClosesCleanly) {
  FakeEngine& engine = Engine({});
  ASSERT_NE(StartPoll(engine, "oz9qth-10"), 0);
  EXPECT_NE(Put("APRS, WIDE2-2", ":OZ1ABC   :hi{7"), 0);
  AGWClose();
  const auto frames = engine.Finish();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].header.kind, engine::FrameKind::Register);
  EXPECT_EQ(frames[0].header.call_from, "OZ9QTH-10");
  EXPECT_EQ(frames[1].header.kind, engine::FrameKind::SendUnprotoVia);
  EXPECT_EQ(frames[1].header.call_from, "OZ9QTH-10");
  EXPECT_EQ(frames[1].header.call_to, "APRS");
  EXPECT_EQ(frames[1].header.pid, 0xF0);
  EXPECT_EQ(frames[1].data, std::string("\x01WIDE2-2\0\0\0", 11) + ":OZ1ABC   :hi{7");
  EXPECT_EQ(frames[2].header.kind, engine::FrameKind::Unregister);
}

TEST_F(AgwLibraryTest, RefusedRegistrationIsNoLink) {
  FakeEngine& engine = Engine({.answer = EngineScript::Answer::Refuse});
  EXPECT_EQ(StartPoll(engine), 0);
  EXPECT_EQ(Put("APRS", "x"), 0) << "nothing is sent from a call the engine refused";
}

TEST_F(AgwLibraryTest, NothingListeningGivesZero) {
  const int port = testing_support::ClosedPort();
  setenv("AGWPE_PORT", std::to_string(port).c_str(), 1);
  EXPECT_EQ(AGWStartPoll("OZ9QTH", "VELMO", 6, 5), 0);
  EXPECT_EQ(Put("APRS", "x"), 0) << "no link: nothing is sent";
  AGWClose();  // harmless with no link
}

// How the registration ends for engines that answer late, never, or with
// frames nobody asked for: every case decides within the library's bound.
struct RegistrationCase {
  std::string name;
  EngineScript script;
  bool linked;  // AGWStartPoll gives a link, and a frame can be sent
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class AgwRegistrationTest : public AgwLibraryTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(AgwRegistrationTest, DecidesWithinTheBound) {
  const RegistrationCase& c = GetParam();
  FakeEngine& engine = Engine(c.script);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StartPoll(engine) != 0, c.linked);
  EXPECT_LT(Seconds(start), 5.0);
  if (c.linked) {
    EXPECT_NE(Put("APRS", "x"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, AgwRegistrationTest,
    ::testing::Values(
        RegistrationCase{"SilentEngine", {.answer = EngineScript::Answer::Never}, false},
        RegistrationCase{"LateAnswerWithinTheBound", {.answer_delay_ms = 1000}, true},
        // Unknown frames, and one announcing 16 MB of data that the engine
        // then sends: the library reads past them without keeping them.
        RegistrationCase{"FramesNobodyAskedFor",
                         {.before_answer = EngineFrame('T', "monitor text") + EngineFrame('K', std::string(16 << 20, 'j'))},
                         true},
        RegistrationCase{"HugeAnnouncedLengthThatNeverComes",
                         {.before_answer = EngineFrame('K', "short", 0xFFFFFFF0u)}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(AgwLibraryTest, FrameHandedOverBeforeCloseArrivesDespiteUnreadData) {
  // The engine floods the link after the registration; the library never
  // reads it. Closing must still deliver the frame, not reset the link.
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += EngineFrame('U', std::string(200, 'm'));
  FakeEngine& engine = Engine({.after_answer = flood});
  ASSERT_NE(StartPoll(engine), 0);
  ASSERT_NE(Put("APRS", ":OZ1ABC   :last{3"), 0);
  AGWClose();
  const auto frames = engine.Finish();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1].data.substr(1), ":OZ1ABC   :last{3");
}

TEST_F(AgwLibraryTest, EngineGoneAfterRegistrationFailsTheSend) {
  FakeEngine& engine = Engine({.close_after_answer = true});
  ASSERT_NE(StartPoll(engine), 0);
  engine.Finish();
  // A write would still be taken by the kernel and lost: the library sees
  // that the engine has gone and refuses.
  EXPECT_EQ(Put("APRS", "one"), 0);
}

TEST_F(AgwLibraryTest, RefusesWhatNoFrameCanCarry) {
  FakeEngine& engine = Engine({});
  ASSERT_NE(StartPoll(engine), 0);
  EXPECT_EQ(Put("APRS,NOT A CALL", "x"), 0);
  EXPECT_EQ(Put("", "x"), 0);
  EXPECT_EQ(Put("APRS", "x", 'M'), 0) << "only kind V";
  EXPECT_EQ(Put("APRS", std::string(257, 'x')), 0) << "longer than an information field";
  EXPECT_NE(Put("APRS", std::string(256, 'x')), 0);
  AGWClose();
  const auto frames = engine.Finish();
  EXPECT_EQ(frames.size(), 3u) << "only the valid frame went out (X, V, x)";
}

TEST_F(AgwLibraryTest, InvalidCallSignOpensTheLinkButSendsNothing) {
  FakeEngine& engine = Engine({});
  EXPECT_NE(StartPoll(engine, "NOT A CALL"), 0);
  EXPECT_EQ(Put("APRS", "x"), 0);
  AGWClose();
  EXPECT_TRUE(engine.Finish().empty());
}

TEST_F(AgwLibraryTest, BadPortSettingIsNoLink) {
  // "0000" and the engine's port: the system's resolver reads it as that
  // port and would connect; only the library's own check refuses it.
  FakeEngine& engine = Engine({});
  setenv("AGWPE_HOST", "127.0.0.1", 1);
  setenv("AGWPE_PORT", ("0000" + std::to_string(engine.port())).c_str(), 1);
  EXPECT_EQ(AGWStartPoll("OZ9QTH", "VELMO", 6, 5), 0);
  AGWClose();
  engine.Release();
  EXPECT_TRUE(engine.Finish().empty()) << "nothing reached the engine";
}

}  // namespace

namespace {

// The stream its starting program handed over (AGWPE_FD) is used instead
// of a connection, and taken once; a value that names no socket is no link.
// That program answers each frame with whether it passed it on: a frame it
// did not pass on was not sent.
TEST(AgwLibraryHandedStream, UsesTheHandedDescriptorInsteadOfConnecting) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  base::UniqueFd engine_end(ends[0]);
  const std::string answer = engine::RegisterAnswerFrame("OZ9QTH", true) +
                             engine::PassedOnAnswerFrame("OZ9QTH", true) +
                             engine::PassedOnAnswerFrame("OZ9QTH", false);
  ASSERT_EQ(::write(engine_end.get(), answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  setenv("AGWPE_PORT", std::to_string(testing_support::ClosedPort()).c_str(), 1);  // never tried
  setenv("AGWPE_FD", std::to_string(ends[1]).c_str(), 1);
  ASSERT_NE(AGWStartPoll("OZ9QTH", "VELMO", 6, 5), 0);
  EXPECT_EQ(std::getenv("AGWPE_FD"), nullptr) << "taken once";
  const std::string info = ":OZ1ABC   :hi{7";
  EXPECT_NE(AGWPutData("APRS", info.c_str(), 'V', static_cast<std::int32_t>(info.size()), 0), 0) << "passed on";
  EXPECT_EQ(AGWPutData("APRS", info.c_str(), 'V', static_cast<std::int32_t>(info.size()), 0), 0) << "refused";
  ::shutdown(engine_end.get(), SHUT_WR);  // the close need not wait for the engine
  EXPECT_EQ(AGWPutData("APRS", info.c_str(), 'V', static_cast<std::int32_t>(info.size()), 0), 0) << "no answer";
  AGWClose();
  std::string heard;
  char chunk[512];
  for (ssize_t n; (n = ::read(engine_end.get(), chunk, sizeof chunk)) > 0;) heard.append(chunk, static_cast<std::size_t>(n));
  std::vector<char> kinds;
  engine::FrameReader reader(4096);
  reader.Feed(heard, [&](const engine::FrameHeader& h, const std::string&, bool) { kinds.push_back(static_cast<char>(h.kind)); });
  EXPECT_EQ(kinds, (std::vector<char>{'X', 'V', 'V', 'x'})) << "nothing sent once it closed its side";

  for (const std::string bad : {"abc", "0", "1", "999"}) {
    setenv("AGWPE_FD", bad.c_str(), 1);
    EXPECT_EQ(AGWStartPoll("OZ9QTH", "VELMO", 6, 5), 0) << bad;
  }
  unsetenv("AGWPE_FD");
}

}  // namespace
