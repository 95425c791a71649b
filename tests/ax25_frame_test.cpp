#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "aprs/packet.h"

namespace {

using namespace aprs;

// An AX.25 address field: characters shifted left, SSID byte with the end mark.
std::string Address(const std::string& call, int ssid, bool last) {
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

std::string UiFrame(const std::string& info) {
  return Address("APRS", 0, false) + Address("OZ1ABC", 7, false) + Address("WIDE1", 1, true) + "\x03\xF0" + info;
}

TEST(Ax25, DecodesAddressesSsidsAndDigipeaters) {
  const auto frame = DecodeRawFrameData(std::string(1, '\0') + UiFrame(":OZ9QTH   :hi{1"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->destination, "APRS");
  EXPECT_EQ(frame->source, "OZ1ABC-7");
  EXPECT_EQ(frame->digipeaters, std::vector<std::string>{"WIDE1-1"});
  EXPECT_TRUE(frame->is_ui());
  EXPECT_EQ(frame->info, ":OZ9QTH   :hi{1");
}

// A digipeater that repeated the frame is marked in its packet, as TNC2 writes it.
TEST(Ax25, ThePacketMarksTheDigipeatersThatRepeatedIt) {
  std::string used = Address("OZ5DIG", 0, false);
  used.back() = static_cast<char>(used.back() | 0x80);
  const auto frame = DecodeAx25(Address("APRS", 0, false) + Address("OZ1ABC", 7, false) + used +
                                Address("WIDE2", 1, true) + "\x03\xF0!");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->digipeaters, (std::vector<std::string>{"OZ5DIG", "WIDE2-1"}));
  EXPECT_EQ(PacketOfUiFrame(*frame)->digipeaters, (std::vector<std::string>{"OZ5DIG*", "WIDE2-1"}));
}

TEST(Ax25, RefusesMalformedFrames) {
  const std::string good = UiFrame("x");
  const std::string bad[] = {
      "",
      good.substr(0, 13),                                             // cut inside an address
      Address("APRS", 0, true) + "\x03\xF0",                          // one address only
      Address("APRS", 0, false) + Address("OZ1ABC", 0, false),        // no end mark, no control
      Address("AP RS", 0, false) + Address("OZ1ABC", 0, true) + "\x03\xF0",  // space inside a call
      Address("apr", 0, false) + Address("OZ1ABC", 0, true) + "\x03\xF0",    // lower case
      Address("APRS", 0, false) + Address("OZ1ABC", 0, true),                // no control and PID
  };
  for (const auto& bytes : bad) EXPECT_FALSE(DecodeAx25(bytes).has_value());
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += Address("WIDE", 1, i == 10);
  EXPECT_FALSE(DecodeAx25(eleven + "\x03\xF0").has_value()) << "more than eight digipeaters";
}

}  // namespace
