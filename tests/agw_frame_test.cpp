/*
 * Checks the byte layout of the engine's frames and that encoding and decoding agree. Headers go
 * through EncodeHeader and back through DecodeHeader, while whole frames are cut at HeaderSize, so
 * that the header is decoded first and then says how the data behind it is to be read. Port lists
 * and damaged frames are given as literal data, since their outcome must be an empty list or no
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>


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
  // Four different bytes, so that a swapped order shows: the lowest, 0x04, comes first at offset
  // 28 and the highest, 0x01, at 31.
  h.data_len = 0x01020304;
  const auto bytes = EncodeHeader(h);
  EXPECT_EQ(bytes[28], 0x04);
  EXPECT_EQ(bytes[31], 0x01);
  // The call sign's field is 10 bytes: nine characters here and one NUL, which the explicit length
  // keeps in the comparison.
  EXPECT_EQ(std::string(&bytes[8], 10), std::string("OZ9QTH-10\0", 10));
  const FrameHeader back = DecodeHeader(bytes);
  EXPECT_EQ(back.port, 1);
  EXPECT_EQ(back.kind, engine::FrameKind::SendUnprotoVia);
  EXPECT_EQ(back.pid, 0xF0);
  EXPECT_EQ(back.call_from, "OZ9QTH-10");
  EXPECT_EQ(back.call_to, "APRS");
  EXPECT_EQ(back.data_len, 0x01020304u);
}

// An engine's radio ports as it names them: Dire Wolf 1.6 with channels 0
// and 2 lists the channels between and after as invalid.
TEST(AgwFrame, PortsOfPortInfo) {
  // Names count from 1 and results from 0, so Port1 and Port3 give 0 and 2. The length 102 keeps
  // the closing NUL in the data. In the last case no entry has a usable number, whatever the
  // leading count says.
  const std::pair<std::string, std::vector<int>> cases[] = {
      {std::string("2;Port1 first soundcard mono;Port2 INVALID CHANNEL;Port3 second soundcard mono;Port4 INVALID "
                   "CHANNEL;\0", 102),
       {0, 2}},
      {"1;Port1 with SoundCard;", {0}},
      {"0;", {}},
      {"", {}},
      {"2;Port;PortX;Port0 x;Port999 x;", {}},
  };
  for (const auto& [data, ports] : cases) EXPECT_EQ(engine::PortsOfPortInfo(data), ports) << data;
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
  // One count byte, then 10 bytes per digipeater: WIDE2-2 takes seven and three NULs, 11 in all
  // before the text.
  EXPECT_EQ(data, std::string("\x01WIDE2-2\0\0\0", 11) + ":OZ1ABC   :hi{7");
}

// What a client sends is read back as it was meant; data that does not add up is no frame.
TEST(AgwFrame, ClientUnprotoFramesDecode) {
  const auto decode = [](const std::string& frame) {
    std::array<char, HeaderSize> head;
    std::copy_n(frame.begin(), HeaderSize, head.begin());
    return DecodeUnprotoFrame(DecodeHeader(head), std::string_view(frame).substr(HeaderSize));
  };
  const auto via = decode(UnprotoViaFrame(0, "OZ9QTH", *ParseAddressText("APRS,WIDE1-1,WIDE2-2"), ":OZ1ABC   :hi{7"));
  ASSERT_TRUE(via);
  EXPECT_EQ(via->from, "OZ9QTH");
  EXPECT_EQ(via->path.destination, "APRS");
  EXPECT_EQ(via->path.digipeaters, (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
  EXPECT_EQ(via->info, ":OZ1ABC   :hi{7");

  FrameHeader h;
  h.kind = FrameKind::SendUnprotoVia;
  h.call_from = "OZ9QTH";
  h.call_to = "APRS";
  EXPECT_FALSE(DecodeUnprotoFrame(h, std::string("\x02WIDE1-1\0\0\0", 11))) << "two digipeaters announced, one given";
  // Ninety bytes do fill nine entries of 10, so only the limit on the count can refuse this one.
  EXPECT_FALSE(DecodeUnprotoFrame(h, std::string("\x09", 1) + std::string(90, 'A'))) << "more than 8 digipeaters";
  EXPECT_FALSE(DecodeUnprotoFrame(h, "")) << "no count";
  // This kind has no digipeater count: its data is the text from the first byte.
  h.kind = FrameKind::SendUnproto;
  const auto plain = DecodeUnprotoFrame(h, ":OZ1ABC   :hi");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->path.digipeaters.empty());
  EXPECT_EQ(plain->info, ":OZ1ABC   :hi");
  h.kind = FrameKind::Register;
  EXPECT_FALSE(DecodeUnprotoFrame(h, "x"));

  const std::string answer = RegisterAnswerFrame("OZ9QTH", true);
  ASSERT_EQ(answer.size(), HeaderSize + 1);
  EXPECT_EQ(answer[4], 'X');
  EXPECT_EQ(answer.back(), '\1');
}

}  // namespace
