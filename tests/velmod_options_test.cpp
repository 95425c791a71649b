#include <gtest/gtest.h>

#include <map>
#include <string>

#include "velmod_runtime/velmod_options.h"

namespace {

using velmod_runtime::ParseVelmodOptions;

base::Environment With(std::map<std::string, std::string> values) {
  return [values](const char* name) -> const char* {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

TEST(VelmodOptions, DefaultsAndSettings) {
  const auto defaults = ParseVelmodOptions({}, With({}));
  ASSERT_TRUE(defaults) << defaults.error().message();
  EXPECT_EQ(defaults->engine.host, "127.0.0.1");
  EXPECT_EQ(defaults->engine.port, "8000");
  EXPECT_EQ(defaults->limits.max_queued, 50u);
  EXPECT_EQ(defaults->limits.velmo_time_limit, std::chrono::seconds(10 + 5 + 45));
  EXPECT_TRUE(defaults->http.enabled);
  EXPECT_EQ(defaults->http.address, "127.0.0.1");
  const auto set = ParseVelmodOptions({}, With({{"VELMOD_QUEUE", "7"},
                                                {"VELMO_START_DELAY_MS", "0"},
                                                {"VELMOD_HTTP", "[::1]:9000"},
                                                {"AGWPE_PORT", "8001"}}));
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->limits.max_queued, 7u);
  EXPECT_EQ(set->limits.velmo_time_limit, std::chrono::seconds(0 + 5 + 45));
  EXPECT_EQ(set->http.address, "::1");
  EXPECT_EQ(set->http.port, 9000);
  EXPECT_EQ(set->engine.port, "8001");
  EXPECT_FALSE(ParseVelmodOptions({}, With({{"VELMOD_HTTP", "off"}}))->http.enabled);
}

TEST(VelmodOptions, EachWrongValueIsNamed) {
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      {{{"VELMOD_SENDER_LIMIT", "0"}}, "VELMOD_SENDER_LIMIT=\"0\" is not a whole number from 1 to 1000"},
      {{{"VELMOD_QUEUE", "lots"}}, "VELMOD_QUEUE=\"lots\" is not a whole number from 1 to 1000"},
      {{{"VELMO_START_DELAY_MS", "70000"}}, "VELMO_START_DELAY_MS=70000 is longer than velmod allows (60000 ms)"},
      {{{"AGWPE_PORT", "abc"}}, "AGWPE_PORT=\"abc\" is not a whole number from 1 to 65535"},
      {{{"VELMOD_HTTP", "8073"}}, "VELMOD_HTTP=\"8073\" is neither off nor ADDRESS:PORT"},
      {{{"VELMOD_HTTP", "127.0.0.1:0"}}, "VELMOD_HTTP=\"127.0.0.1:0\" is neither off nor ADDRESS:PORT"},
  };
  for (const auto& [values, message] : cases) {
    const auto options = ParseVelmodOptions({}, With(values));
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error().message().find(message), 0u) << options.error().message();
  }
  EXPECT_FALSE(ParseVelmodOptions({"extra"}, With({})));
}

}  // namespace
