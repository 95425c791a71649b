// Cuts a stream of bytes from the engine into frames, in constant memory:
// data beyond keep_bytes of a frame is counted off, never stored, so a
// header announcing a huge length costs nothing but the bytes that come.
// However the stream is split into pieces, the same frames come out.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/agw_frame.h"

namespace engine {

class FrameReader {
 public:
  explicit FrameReader(std::size_t keep_bytes) : keep_bytes_(keep_bytes) {}

  // Feeds received bytes; on_frame(header, data, truncated) is called for
  // each frame completed by them, data holding at most keep_bytes bytes.
  template <typename OnFrame>
  void Feed(std::string_view bytes, OnFrame&& on_frame) {
    while (!bytes.empty()) {
      if (head_fill_ < HeaderSize) {
        const std::size_t take = std::min(bytes.size(), HeaderSize - head_fill_);
        std::copy_n(bytes.data(), take, head_.data() + head_fill_);
        head_fill_ += take;
        bytes.remove_prefix(take);
        if (head_fill_ < HeaderSize) return;
        header_ = DecodeHeader(head_);
        left_ = header_.data_len;
        data_.clear();
      }
      const std::size_t take = std::min<std::size_t>(bytes.size(), left_);
      if (data_.size() < keep_bytes_) data_.append(bytes.data(), std::min(take, keep_bytes_ - data_.size()));
      left_ -= take;
      bytes.remove_prefix(take);
      if (left_ == 0) {
        head_fill_ = 0;
        on_frame(header_, data_, header_.data_len > keep_bytes_);
      }
    }
  }

 private:
  std::size_t keep_bytes_;
  std::array<char, HeaderSize> head_{};
  std::size_t head_fill_ = 0;
  FrameHeader header_;
  std::size_t left_ = 0;
  std::string data_;
};

}  // namespace engine
