// velmod's link to the packet engine: it asks for raw received frames and
// sends acknowledgements, without registering a call sign.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/agw_connection.h"
#include "platform/agw_frame.h"
#include "platform/agw_frame_reader.h"

namespace listener {

class MonitorLink {
 public:
  // Connects and switches raw frames on; nullptr with *error when the engine
  // cannot be reached or does not answer.
  static std::unique_ptr<MonitorLink> Open(const std::string& host, const std::string& port, std::string* error);

  int fd() const { return connection_->fd(); }
  // Reads what arrived and calls on_raw_frame(data) for each raw ("K") frame.
  // false when the link was lost.
  template <typename OnRaw>
  bool Receive(OnRaw&& on_raw_frame, std::string* error) {
    std::string bytes;
    const bool alive = connection_->ReadAvailable(&bytes, error);
    reader_.Feed(bytes, [&](const agw::FrameHeader& header, const std::string& data, bool truncated) {
      if (header.kind == 'K' && !truncated) on_raw_frame(data);
    });
    return alive;
  }
  // A UI frame with this info field from `from` through `path`.
  bool Send(const std::string& from, const agw::AddressPath& path, const std::string& info, std::string* error);

  ~MonitorLink();

 private:
  explicit MonitorLink(std::unique_ptr<agw::Connection> connection) : connection_(std::move(connection)) {}
  std::unique_ptr<agw::Connection> connection_;
  // An AX.25 frame is at most a few hundred bytes; anything longer is no
  // frame this daemon wants.
  agw::FrameReader reader_{4096};
};

}  // namespace listener
