/*
 * Checks the pieces of an APRS reply as plain strings: the padded addressee, the path with an
 * optional extra digipeater, and the finished message.
 */
#include <gtest/gtest.h>

#include "aprs/aprs_message.h"
#include "velmo/reply_message.h"

namespace {

using namespace velmo;
using aprs::PaddedAddressee;

TEST(Reply, AddresseeIsNineCharacters) {
  EXPECT_EQ(PaddedAddressee("OZ1ABC-15"), "OZ1ABC-15");
  EXPECT_EQ(PaddedAddressee("OZ1"), "OZ1      ");
  EXPECT_EQ(PaddedAddressee(""), "         ");
}

TEST(Reply, SendAddressIsExtendedByTheExtraDigipeater) {
  // Only an empty extra digipeater adds nothing; a lone space is still appended after a comma.
  EXPECT_EQ(ExtendedSendAddress("APRS,WIDE2-2", ""), "APRS,WIDE2-2");
  EXPECT_EQ(ExtendedSendAddress("APRS,WIDE2-2", "WIDE1-1"), "APRS,WIDE2-2,WIDE1-1");
  EXPECT_EQ(ExtendedSendAddress("APRS", " "), "APRS, ");
  EXPECT_EQ(ExtendedSendAddress("", "WIDE1-1"), ",WIDE1-1");
}

TEST(Reply, MessageHasTheAprsForm) {
  // The caller pads the addressee beforehand.
  EXPECT_EQ(ReplyMessage("OZ1      ", "OZ7XYZ-Jens-Odense C", 7), ":OZ1      :OZ7XYZ-Jens-Odense C{7");
  EXPECT_EQ(ReplyMessage("OZ1ABC-15", "", 20), ":OZ1ABC-15:{20");
}

}  // namespace
