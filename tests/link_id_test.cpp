// A link's id as velmod's files keep it and its log names it: read back
// whole, and nothing else taken for one.
#include <gtest/gtest.h>

#include "velmod/core/link_id.h"

namespace {

using namespace velmod;

TEST(LinkId, KeptAsTextAndReadBack) {
  const struct {
    LinkId link;
    const char* text;
    const char* name;
  } cases[] = {
      {EngineLink(), "radio", "radio"},
      {EngineLink(1), "radio:1", "radio port 1"},
      {TncLink(1), "tnc1", "TNC"},
      {TncLink(1, 2), "tnc1:2", "TNC port 2"},
      {TncLink(4, 3), "tnc4:3", "TNC 4 port 3"},
      {AprsIsLink, "APRS-IS", "APRS-IS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkText(c.link), c.text);
    EXPECT_EQ(LinkName(c.link), c.name);
    EXPECT_EQ(ParseLinkText(c.text), c.link) << c.text;
  }
  // What files kept for TNCs 2 to 4 before they could run beside the engine.
  EXPECT_EQ(ParseLinkText("radio2"), TncLink(2));
  EXPECT_EQ(ParseLinkText("radio4:3"), TncLink(4, 3));
  for (const char* other : {"", "air", "radio1", "radio5", "radio:", "radio:256", "radio:x", "radio2:", "aprs-is",
                            "APRS-IS:1", "radio 2", "tnc", "tnc0", "tnc5", "tnc:1", "none"}) {
    EXPECT_FALSE(ParseLinkText(other)) << '"' << other << '"';
  }
}

TEST(LinkId, APortBelongsToItsRadiosConnection) {
  EXPECT_TRUE(EngineLink(1).SameConnection(EngineLink()));
  EXPECT_TRUE(TncLink(2, 1).SameConnection(TncLink(2)));
  EXPECT_FALSE(TncLink(1).SameConnection(EngineLink()));
  EXPECT_FALSE(TncLink(2).SameConnection(TncLink(1)));
  EXPECT_FALSE(AprsIsLink.SameConnection(EngineLink()));
}

TEST(LinkId, AnIdNobodyGaveNamesNoLink) {
  EXPECT_EQ(LinkId{}.kind, LinkKind::None);
  EXPECT_FALSE(LinkId{}.SameConnection(EngineLink()));
  EXPECT_EQ(LinkText(LinkId{}), "none");
}

}  // namespace
