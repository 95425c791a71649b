// A link's id as velmod's files keep it and its log names it: read back
// whole, and nothing else taken for one.
#include <gtest/gtest.h>

#include "velmod/link_id.h"

namespace {

using namespace velmod;

TEST(LinkId, KeptAsTextAndReadBack) {
  const struct {
    LinkId link;
    const char* text;
    const char* name;
  } cases[] = {
      {RadioLink, "radio", "radio"},
      {RadioLink.OnPort(1), "radio:1", "radio port 1"},
      {{Network::Radio, 2, 0}, "radio2", "radio 2"},
      {{Network::Radio, 4, 3}, "radio4:3", "radio 4 port 3"},
      {AprsIsLink, "APRS-IS", "APRS-IS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkText(c.link), c.text);
    EXPECT_EQ(LinkName(c.link), c.name);
    EXPECT_EQ(ParseLinkText(c.text), c.link) << c.text;
  }
  for (const char* other : {"", "air", "radio1", "radio5", "radio:", "radio:256", "radio:x", "radio2:", "aprs-is",
                            "APRS-IS:1", "radio 2"}) {
    EXPECT_FALSE(ParseLinkText(other)) << '"' << other << '"';
  }
}

TEST(LinkId, APortBelongsToItsRadiosConnection) {
  EXPECT_TRUE(RadioLink.OnPort(1).SameConnection(RadioLink));
  EXPECT_FALSE(LinkId({Network::Radio, 2, 0}).SameConnection(RadioLink));
  EXPECT_FALSE(AprsIsLink.SameConnection(RadioLink));
}

}  // namespace
