#include <gtest/gtest.h>

#include "aprs/callsign.h"
#include "engine/agw_frame.h"

namespace {

using namespace engine;
using aprs::NormalizeCallsign;
using aprs::ParseAddressText;

TEST(AgwFrame, HeaderRoundTripsLittleEndian) {
  FrameHeader h;
  h.port = 1;
  h.kind = engine::FrameKind::SendUnprotoVia;
  h.pid = 0xF0;
  h.call_from = "OZ9QTH-10";
  h.call_to = "APRS";
  h.data_len = 0x01020304;
  const auto bytes = EncodeHeader(h);
  EXPECT_EQ(bytes[28], 0x04);
  EXPECT_EQ(bytes[31], 0x01);
  EXPECT_EQ(std::string(&bytes[8], 10), std::string("OZ9QTH-10\0", 10));
  const FrameHeader back = DecodeHeader(bytes);
  EXPECT_EQ(back.port, 1);
  EXPECT_EQ(back.kind, engine::FrameKind::SendUnprotoVia);
  EXPECT_EQ(back.pid, 0xF0);
  EXPECT_EQ(back.call_from, "OZ9QTH-10");
  EXPECT_EQ(back.call_to, "APRS");
  EXPECT_EQ(back.data_len, 0x01020304u);
}

TEST(AgwFrame, CallsignRules) {
  const std::pair<std::string, std::string> valid[] = {
      {"OZ9QTH", "OZ9QTH"}, {"oz9qth-7", "OZ9QTH-7"}, {"A", "A"}, {"WIDE2-2", "WIDE2-2"}, {"N0CALL-15", "N0CALL-15"},
      {"X-0", "X-0"}};
  for (const auto& [in, out] : valid) EXPECT_EQ(NormalizeCallsign(in), out) << in;
  for (const std::string bad : {"", "OZ9QTHX", "OZ9-16", "OZ9-", "-1", "OZ 9", "OZ9-07", "\xC6Z1", "OZ9-1-2"}) {
    EXPECT_FALSE(NormalizeCallsign(bad).has_value()) << bad;
  }
}

TEST(AgwFrame, AddressText) {
  std::string error;
  const auto path = ParseAddressText(" APRS , WIDE2-2,wide1-1 ", &error);
  ASSERT_TRUE(path) << error;
  EXPECT_EQ(path->destination, "APRS");
  EXPECT_EQ(path->digipeaters, (std::vector<std::string>{"WIDE2-2", "WIDE1-1"}));
  for (const std::string bad : {"", ",WIDE1-1", "APRS,", "APRS,BAD CALL", "APRS,A,B,C,D,E,F,G,H,I"}) {
    EXPECT_FALSE(ParseAddressText(bad, &error)) << bad;
    EXPECT_NE(error.find('"'), std::string::npos);
  }
  EXPECT_TRUE(ParseAddressText("APRS,A,B,C,D,E,F,G,H", &error)) << "eight digipeaters fit";
}

TEST(AgwFrame, UnprotoViaFrameLayout) {
  std::string error;
  const std::string frame = UnprotoViaFrame(0, "OZ9QTH", *ParseAddressText("APRS,WIDE2-2", &error), ":OZ1ABC   :hi{7");
  std::array<char, HeaderSize> head;
  std::copy_n(frame.begin(), HeaderSize, head.begin());
  const FrameHeader h = DecodeHeader(head);
  EXPECT_EQ(h.kind, engine::FrameKind::SendUnprotoVia);
  EXPECT_EQ(h.pid, 0xF0);
  EXPECT_EQ(h.call_from, "OZ9QTH");
  EXPECT_EQ(h.call_to, "APRS");
  const std::string data = frame.substr(HeaderSize);
  EXPECT_EQ(h.data_len, data.size());
  EXPECT_EQ(data, std::string("\x01WIDE2-2\0\0\0", 11) + ":OZ1ABC   :hi{7");
}

}  // namespace
