// A setting's HOST:PORT: the port a number a connection can use, an IPv6
// address in brackets taken whole.
#include <gtest/gtest.h>

#include "base/host_port.h"

namespace {

TEST(HostPort, SettingsPortIsANumberFromOneTo65535) {
  const struct {
    const char* text;
    const char* host;  // nullptr: refused
    const char* port;
  } cases[] = {
      {"127.0.0.1:8000", "127.0.0.1", "8000"},
      {"[::1]:8001", "::1", "8001"},
      {"rotate.aprs2.net:65535", "rotate.aprs2.net", "65535"},
      {"host:0", nullptr, nullptr},
      {"host:65536", nullptr, nullptr},
      {"host:80x", nullptr, nullptr},
      {"host:", nullptr, nullptr},
      {":8000", nullptr, nullptr},
      {"host", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto where = base::SplitHostPortNumber(c.text);
    if (!c.host) {
      EXPECT_FALSE(where) << c.text;
      continue;
    }
    ASSERT_TRUE(where) << c.text;
    EXPECT_EQ(where->host, c.host) << c.text;
    EXPECT_EQ(where->port, c.port) << c.text;
  }
}

}  // namespace
