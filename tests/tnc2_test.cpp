/*
 * Checks reading and writing of packets in the form SOURCE>DESTINATION,PATH:information, and the
 * login passcode. ParseTnc2 gives an empty result for a line that is no packet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/tnc2.h"

namespace {

using aprs::ParseTnc2;

TEST(Tnc2, PacketsAsAprsIsCarriesThem) {
  const auto igated = ParseTnc2("OZ1ABC-7>APRS,WIDE1-1,qAR,OZ1IGT::OZ9QTH   :oz7xyz{12");
  ASSERT_TRUE(igated);
  EXPECT_EQ(igated->source, "OZ1ABC-7");
  EXPECT_EQ(igated->destination, "APRS");
  EXPECT_EQ(igated->digipeaters, (std::vector<std::string>{"WIDE1-1", "qAR", "OZ1IGT"}));
  // Only the first ":" ends the header. A message's information starts with a ":" of its own,
  // which must be kept.
  EXPECT_EQ(igated->info, ":OZ9QTH   :oz7xyz{12");
  const auto direct = ParseTnc2("OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->digipeaters, (std::vector<std::string>{"TCPIP*", "qAC", "T2TEST"}));
  EXPECT_EQ(aprs::FormatTnc2(*direct), "OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz");
  EXPECT_EQ(ParseTnc2("A>B:")->info, "") << "an empty information field is a packet";
  for (const std::string bad : {"# logresp OZ9QTH verified, server T2TEST", "no arrow:info", ">APRS:x", "A>:x",
                                "A>B,,C:x", "A>B,C D:x", "A\x01>B:x", "OZ1ABCDEFGH>APRS:x", "A:B>C"}) {
    EXPECT_FALSE(ParseTnc2(bad)) << bad;
  }
}

TEST(Tnc2, PasscodeIsThePublicHashOfTheBaseCall) {
  EXPECT_EQ(aprs::AprsIsPasscode("N0CALL"), 13023);
  EXPECT_EQ(aprs::AprsIsPasscode("n0call-10"), 13023) << "without SSID, in upper case";
  // One changed letter in the call must change the code.
  EXPECT_NE(aprs::AprsIsPasscode("OZ9QTH"), aprs::AprsIsPasscode("OZ9QTI"));
}

}  // namespace
