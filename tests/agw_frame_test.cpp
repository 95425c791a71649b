#include <gtest/gtest.h>

#include <random>

#include "aprs/callsign.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"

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

// What the reader gives for a stream: "kind:data:truncated" per frame.
std::vector<std::string> FramesOf(const std::vector<std::string_view>& pieces, std::size_t keep_bytes) {
  FrameReader reader(keep_bytes);
  std::vector<std::string> frames;
  for (const auto piece : pieces) {
    reader.Feed(piece, [&](const FrameHeader& header, const std::string& data, bool truncated) {
      frames.push_back(std::string(1, static_cast<char>(header.kind)) + ":" + data + ":" + (truncated ? "t" : "-"));
    });
  }
  return frames;
}

TEST(FrameReader, AnySplitOfTheStreamGivesTheSameFrames) {
  std::mt19937 random(36);
  for (int round = 0; round < 300; ++round) {
    // A stream of frames with data from 0 to 40 bytes, some longer than kept.
    std::string stream;
    std::vector<std::string> expected;
    const std::size_t keep = std::uniform_int_distribution<std::size_t>(0, 24)(random);
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
      std::string data(std::uniform_int_distribution<std::size_t>(0, 40)(random), '\0');
      for (char& c : data) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      FrameHeader h;
      h.kind = static_cast<FrameKind>('A' + i);
      h.data_len = static_cast<std::uint32_t>(data.size());
      const auto head = EncodeHeader(h);
      stream.append(head.begin(), head.end()).append(data);
      expected.push_back(std::string(1, static_cast<char>('A' + i)) + ":" + data.substr(0, keep) + ":" +
                         (data.size() > keep ? "t" : "-"));
    }
    EXPECT_EQ(FramesOf({stream}, keep), expected) << "round " << round << " in one piece";
    // The same stream cut at random places, empty pieces included.
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size = std::min(stream.size() - at, std::uniform_int_distribution<std::size_t>(0, 50)(random));
      pieces.push_back(std::string_view(stream).substr(at, size));
      at += size;
    }
    ASSERT_EQ(FramesOf(pieces, keep), expected) << "round " << round << " in " << pieces.size() << " pieces";
  }
}

}  // namespace
