// KISS framing and AX.25 UI frames against bytes written out by hand from
// the protocols' definitions (FEND C0, FESC DB, TFEND DC, TFESC DD; the
// type byte's high nibble the port, low nibble the command; AX.25
// addresses as shifted characters and an SSID byte 011SSSSE, with C or H
// in bit 7), not produced by the code under test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"

namespace {

// "C0 00 41" -> the bytes.
std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 3) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  char two[4];
  for (const char c : bytes) {
    std::snprintf(two, sizeof two, "%02X ", static_cast<unsigned char>(c));
    hex += two;
  }
  if (!hex.empty()) hex.pop_back();
  return hex;
}

TEST(KissFrame, DataFramesAreEscapedAndTyped) {
  const struct {
    int port;
    std::string ax25, kiss;
  } cases[] = {
      {0, "41 42", "C0 00 41 42 C0"},
      {3, "41", "C0 30 41 C0"},
      {15, "41", "C0 F0 41 C0"},
      {0, "C0", "C0 00 DB DC C0"},
      {0, "DB", "C0 00 DB DD C0"},
      {0, "C0 DB DC DD", "C0 00 DB DC DB DD DC DD C0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(engine::KissDataFrame(c.port, Bytes(c.ax25))), c.kiss) << c.ax25;
}

struct ReadCase {
  const char* what;
  std::string stream;
  std::vector<std::string> frames;
  engine::KissReader::Skipped skipped;
};

TEST(KissFrame, TheReaderTakesDataFramesOfItsPortOnly) {
  const ReadCase cases[] = {
      {"one frame", "C0 00 41 42 C0", {"41 42"}, {}},
      {"a storm of FENDs", "C0 C0 C0 00 41 C0 C0 C0", {"41"}, {}},
      {"a FEND shared by two frames", "C0 00 41 C0 00 42 C0", {"41", "42"}, {}},
      {"escapes", "C0 00 DB DC DB DD C0", {"C0 DB"}, {}},
      {"another port", "C0 10 41 C0", {}, {1, 0, 0, 0}},
      {"another command (TXDELAY)", "C0 01 32 C0", {}, {1, 0, 0, 0}},
      {"FESC then another byte", "C0 00 DB 41 42 C0 00 43 C0", {"43"}, {0, 0, 1, 0}},
      {"FESC then FEND", "C0 00 41 DB C0 00 43 C0", {"43"}, {0, 0, 1, 0}},
      {"bytes before the first FEND", "41 42 0D C0 00 43 C0", {"43"}, {0, 0, 0, 1}},
      {"no closing FEND yet", "C0 00 41", {}, {}},
  };
  for (const auto& c : cases) {
    engine::KissReader reader(0);
    std::vector<std::string> frames;
    reader.Feed(Bytes(c.stream), [&](std::string_view ax25) { frames.push_back(Hex(ax25)); });
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(reader.skipped().other_port_or_command, c.skipped.other_port_or_command) << c.what;
    EXPECT_EQ(reader.skipped().overlong, c.skipped.overlong) << c.what;
    EXPECT_EQ(reader.skipped().bad_escape, c.skipped.bad_escape) << c.what;
    EXPECT_EQ(reader.skipped().unframed, c.skipped.unframed) << c.what;
  }
  engine::KissReader port_five(5);
  std::vector<std::string> frames;
  port_five.Feed(Bytes("C0 00 41 C0 50 42 C0"), [&](std::string_view ax25) { frames.push_back(Hex(ax25)); });
  EXPECT_EQ(frames, std::vector<std::string>{"42"});
}

// However the stream is cut into reads (an escape cut at the end of one),
// the same frames come out.
TEST(KissFrame, AnySplitGivesTheSameFrames) {
  const std::string stream = Bytes("C0 00 DB DC 41 DB DD C0 C0 00 42 C0");
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    engine::KissReader reader(0);
    std::vector<std::string> frames;
    const auto take = [&](std::string_view ax25) { frames.push_back(Hex(ax25)); };
    reader.Feed(std::string_view(stream).substr(0, cut), take);
    reader.Feed(std::string_view(stream).substr(cut), take);
    EXPECT_EQ(frames, (std::vector<std::string>{"C0 41 DB", "42"})) << "cut at " << cut;
  }
}

TEST(KissFrame, AFrameLongerThanAnyUiFrameIsDroppedWhole) {
  engine::KissReader reader(0);
  std::vector<std::size_t> sizes;
  const auto take = [&](std::string_view ax25) { sizes.push_back(ax25.size()); };
  const std::string fend = Bytes("C0"), data = Bytes("00");
  reader.Feed(fend + data + std::string(engine::MaxAx25UiFrameBytes, 'A') + fend, take);
  reader.Feed(data + std::string(engine::MaxAx25UiFrameBytes + 1, 'A') + fend, take);
  // A megabyte without FEND: dropped, counted once, in constant memory.
  reader.Feed(data, take);
  for (int i = 0; i < 1024; ++i) reader.Feed(std::string(1024, 'A'), take);
  reader.Feed(fend + data + "B" + fend, take);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{engine::MaxAx25UiFrameBytes, 1}));
  EXPECT_EQ(reader.skipped().overlong, 2u);
}

TEST(Ax25UiFrame, EncodesAddressesAsTheProtocolDefinesThem) {
  const struct {
    std::string from;
    aprs::AddressPath path;
    std::string info, bytes;
  } cases[] = {
      // APRS (C bit set), OZ9QTH-10 (SSID 10), WIDE2-2 (SSID 2, end mark), 03 F0, ":X".
      {"OZ9QTH-10", {"APRS", {"WIDE2-2"}}, ":X",
       "82 A0 A4 A6 40 40 E0 9E B4 72 A2 A8 90 74 AE 92 88 8A 64 40 65 03 F0 3A 58"},
      // No digipeaters: the end mark on the source.
      {"N0CALL", {"APRS", {}}, "", "82 A0 A4 A6 40 40 E0 9C 60 86 82 98 98 61 03 F0"},
      // Lower case goes on the air in upper case.
      {"oz1abc-7", {"apzvlm", {"wide1-1", "wide2-1"}}, "",
       "82 A0 B4 AC 98 9A E0 9E B4 62 82 84 86 6E AE 92 88 8A 62 40 62 AE 92 88 8A 64 40 63 03 F0"},
  };
  for (const auto& c : cases) {
    const auto frame = aprs::EncodeUiFrame(c.from, c.path, c.info);
    ASSERT_TRUE(frame) << c.from;
    EXPECT_EQ(Hex(*frame), c.bytes) << c.from;
  }
  EXPECT_FALSE(aprs::EncodeUiFrame("OZ1ABCDE", {"APRS", {}}, ""));
  EXPECT_FALSE(aprs::EncodeUiFrame("OZ1ABC", {"APRS", std::vector<std::string>(9, "WIDE1-1")}, ""));
}

// What comes in: the has-been-repeated bit of each digipeater is read.
TEST(Ax25UiFrame, ReadsTheHasBeenRepeatedBits) {
  const auto frame = aprs::DecodeAx25(Bytes("82 A0 A4 A6 40 40 E0 9E B4 62 82 84 86 6E AE 92 88 8A 62 40 E2 "
                                            "AE 92 88 8A 64 40 63 03 F0 3A"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->source, "OZ1ABC-7");
  EXPECT_EQ(frame->digipeaters, (std::vector<std::string>{"WIDE1-1", "WIDE2-1"}));
  EXPECT_EQ(frame->repeated, (std::vector<bool>{true, false}));
}

}  // namespace
