/*
 * Runs VelmoRunner against a temporary station folder and a fake Env that records each launch in
 * env.children. Both tests pass the same question to CheckRequestWritable and then to Start, and
 * judge the result by the recorded launch and the request file. What separates success from
 * failure is whether the folder holds rcommand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/fake_env.h"
#include "tests/temp_folder.h"
#include "velmod_runtime/velmo_runner.h"

namespace {

// The key fills both text fields, so these tests cannot tell them apart.
velmod::TakenQuestion Question(const std::string& key) {
  return {7, *aprs::CallSign::Parse("OZ1ABC"), key, key, station_folder::AnswerForm::Short, *aprs::CallSign::Parse("OZ9QTH"), velmod::EngineLink()};
}

// velmo is started with its request in place, the key as an argument
// after "--", its stream as descriptor 3 and the call it answers from.
TEST(VelmoRunner, PutsTheRequestInPlaceAndHandsVelmoItsStream) {
  testing_support::TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "rcommand").c_str(), 0755), 0);
  testing_support::FakeEnv env;
  const station_folder::StationFolder station{folder.path()};
  velmod_runtime::VelmoRunner runner(env, "/opt/velmo", station);
  // A key with a leading dash exercises the "--": without it, velmo could take -h for an option.
  ASSERT_TRUE(runner.CheckRequestWritable(Question("-h")).ok());
  const auto started = runner.Start(Question("-h"), {"VELMO_START_DELAY_MS=0"});
  ASSERT_TRUE(started.ok()) << started.error().message();
  // Must stop the test on failure, since children[0] is read next.
  ASSERT_EQ(env.children.size(), 1u);
  const auto& launch = env.children[0]->launch;
  EXPECT_EQ(launch.arguments, (std::vector<std::string>{"/opt/velmo", "--", "-h"}));
  EXPECT_EQ(launch.handed_fd, 3);
  // The comparison is exact, order included: names without "=" stand for variables velmo must not
  // get, and Start's extra setting comes last.
  EXPECT_EQ(launch.environment,
            (std::vector<std::string>{"AGWPE_FD=3", "VELMO_STATION_CALL=OZ9QTH", "VELMO_UI=journal", "DISPLAY",
                                      "WAYLAND_DISPLAY", "VELMO_START_DELAY_MS=0"}))
      << "velmo gets no display, whatever velmod's environment holds";
  EXPECT_NE(testing_support::ReadFile(station.request()).find("OZ1ABC\r\n-h\r\n"), std::string::npos);
}

TEST(VelmoRunner, ARequestThatCannotBeWrittenIsAnErrorAndStartsNothing) {
  testing_support::TempFolder folder;  // no rcommand/
  testing_support::FakeEnv env;
  velmod_runtime::VelmoRunner runner(env, "/opt/velmo", station_folder::StationFolder{folder.path()});
  EXPECT_FALSE(runner.CheckRequestWritable(Question("oz7xyz")).ok());
  const auto started = runner.Start(Question("oz7xyz"));
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message().find("cannot write the request file"), std::string::npos);
  // A failed request write must end Start before the launch.
  EXPECT_TRUE(env.children.empty());
}

}  // namespace
