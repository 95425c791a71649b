// KISS, the framing a TNC speaks over a serial line or TCP: FEND (0xC0)
// separates frames; inside one, FESC TFEND stands for a FEND byte and FESC
// TFESC for a FESC byte. A frame's first byte is its type: the high nibble
// the TNC's port, the low nibble the command (0: data, an AX.25 frame).
//
// The reader cuts a byte stream into the data frames of one port in
// constant memory, however the stream is split: repeated FENDs are empty
// frames and skipped; bytes before the first FEND are skipped (a TNC's
// leftovers); other commands and ports are skipped; a frame longer than
// an AX.25 UI frame can be, or a stream without FEND, is dropped whole,
// and a broken escape drops its frame. Each skip is counted by its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

inline constexpr unsigned char KissFend = 0xC0, KissFesc = 0xDB, KissTfend = 0xDC, KissTfesc = 0xDD;
// The longest AX.25 UI frame: ten addresses of seven bytes, control, PID and
// 256 bytes of information.
inline constexpr std::size_t MaxAx25UiFrameBytes = 10 * 7 + 2 + 256;

// The KISS data frame carrying ax25 to the TNC's port (0 to 15): FEND, the
// type byte, the escaped frame, FEND.
std::string KissDataFrame(int port, std::string_view ax25);

class KissReader {
 public:
  struct Skipped {
    std::uint64_t other_port_or_command = 0;  // not a data frame of our port
    std::uint64_t overlong = 0;               // longer than any AX.25 UI frame, or no FEND
    std::uint64_t bad_escape = 0;             // FESC followed by neither TFEND nor TFESC
    std::uint64_t unframed = 0;               // bytes before the first FEND (counted once)
  };
  explicit KissReader(int port) : port_(port) {}

  // on_frame(std::string_view ax25) for each data frame of our port completed.
  template <typename OnFrame>
  void Feed(std::string_view bytes, OnFrame&& on_frame) {
    for (const char byte : bytes) {
      const auto c = static_cast<unsigned char>(byte);
      if (c == KissFend) {
        if (synced_ && !dropping_ && !escaped_ && !frame_.empty()) Deliver(on_frame);
        if (escaped_ && !dropping_) ++skipped_.bad_escape;
        synced_ = true;
        frame_.clear();
        escaped_ = dropping_ = false;
        continue;
      }
      if (!synced_) {
        if (!seen_unframed_) ++skipped_.unframed;
        seen_unframed_ = true;
        continue;
      }
      if (dropping_) continue;
      if (escaped_) {
        escaped_ = false;
        if (c != KissTfend && c != KissTfesc) {
          ++skipped_.bad_escape;
          Drop();
          continue;
        }
        Append(c == KissTfend ? KissFend : KissFesc);
      } else if (c == KissFesc) {
        escaped_ = true;
      } else {
        Append(c);
      }
    }
  }
  const Skipped& skipped() const { return skipped_; }
  // A new stream (the link was made again): nothing of the last one is
  // carried over but the counts.
  void Restart() {
    frame_.clear();
    synced_ = escaped_ = dropping_ = seen_unframed_ = false;
  }

 private:
  template <typename OnFrame>
  void Deliver(OnFrame& on_frame) {
    const auto type = static_cast<unsigned char>(frame_[0]);
    if ((type >> 4) != port_ || (type & 0x0F) != 0) {
      ++skipped_.other_port_or_command;
      return;
    }
    on_frame(std::string_view(frame_).substr(1));
  }
  void Append(unsigned char c) {
    if (frame_.size() == 1 + MaxAx25UiFrameBytes) {
      ++skipped_.overlong;
      return Drop();
    }
    frame_ += static_cast<char>(c);
  }
  void Drop() {
    dropping_ = true;
    frame_.clear();
  }

  int port_;
  std::string frame_;  // the type byte and the frame, unescaped
  bool synced_ = false, escaped_ = false, dropping_ = false, seen_unframed_ = false;
  Skipped skipped_;
};

}  // namespace engine
