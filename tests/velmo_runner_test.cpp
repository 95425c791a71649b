#include <gtest/gtest.h>

#include "velmod_runtime/velmo_runner.h"
#include "tests/temp_folder.h"

namespace {

TEST(VelmoRunner, AProgramThatCannotStartIsAnErrorNamingIt) {
  testing_support::TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "rcommand").c_str(), 0755), 0);
  velmod_runtime::VelmoRunner velmo("/nonexistent/velmo", station_folder::StationFolder{folder.path()});
  const station_folder::HeardQuestion question{"OZ1ABC", "oz7xyz", "oz7xyz", false, "now"};
  ASSERT_TRUE(velmo.Stage(1, question).ok());
  const auto started = velmo.Start(1, question, "OZ9QTH");
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message().find("/nonexistent/velmo"), std::string::npos) << started.error().message();
  EXPECT_FALSE(velmo.running());
}

}  // namespace
