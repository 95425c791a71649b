/*
 * Checks that FrameReader's output does not depend on how its input is cut. Each round encodes
 * random frames into one stream and works out the expected strings from the same data, without the
 * reader. FramesOf then reads the stream whole and again in random pieces, and both results must
 * match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_reader.h"

namespace {

using namespace engine;

// What the reader gives for a stream: "kind:data:truncated" per frame.
std::vector<std::string> FramesOf(const std::vector<std::string_view>& pieces, std::size_t keep_bytes) {
  // One reader takes all pieces, so it must carry a header or data cut between two of them.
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
  // The fixed seed repeats the same rounds on each run, so a failing round number can be found
  // again.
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
      // Kinds run from A to at most L, so a lost or swapped frame shows.
      h.kind = static_cast<FrameKind>('A' + i);
      h.data_len = static_cast<std::uint32_t>(data.size());
      const auto head = EncodeHeader(h);
      stream.append(head.begin(), head.end()).append(data);
      // With keep 24, 40 bytes give the first 24 and "t", while exactly 24 give "-". With keep 0,
      // only empty data is not truncated.
      expected.push_back(std::string(1, static_cast<char>('A' + i)) + ":" + data.substr(0, keep) + ":" +
                         (data.size() > keep ? "t" : "-"));
    }
    EXPECT_EQ(FramesOf({stream}, keep), expected) << "round " << round << " in one piece";
    // The same stream cut at random places, empty pieces included.
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < stream.size();) {
      // A size of 0 adds an empty piece and leaves at unchanged; the loop then draws again.
      const std::size_t size = std::min(stream.size() - at, std::uniform_int_distribution<std::size_t>(0, 50)(random));
      pieces.push_back(std::string_view(stream).substr(at, size));
      at += size;
    }
    ASSERT_EQ(FramesOf(pieces, keep), expected) << "round " << round << " in " << pieces.size() << " pieces";
  }
}

}  // namespace
