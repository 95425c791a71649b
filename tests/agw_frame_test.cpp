#include <gtest/gtest.h>


#include "aprs/call_sign.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"

namespace {

using namespace engine;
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

TEST(AgwFrame, UnprotoViaFrameLayout) {
  const std::string frame = UnprotoViaFrame(0, "OZ9QTH", *ParseAddressText("APRS,WIDE2-2"), ":OZ1ABC   :hi{7");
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
