#include "engine/monitor_link.h"

#include <chrono>

namespace engine {

base::Result<std::unique_ptr<MonitorLink>> MonitorLink::Open(const EngineAddress& address) {
  auto opened = Connection::Open(address.host, address.port, std::chrono::seconds(3));
  if (!opened) return opened.error();
  auto connection = std::move(*opened);
  // The engine may reset a new client's monitoring a moment after accepting
  // it, so raw frames are asked for only after one round trip, and once.
  if (auto sent = connection->Send(VersionRequestFrame()); !sent) return sent.error();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    const auto frame = connection->ReadFrame(deadline);
    if (!frame) return frame.error();
    if (frame->header.kind == FrameKind::Version) break;
  }
  if (auto sent = connection->Send(RawFramesToggleFrame()); !sent) return sent.error();
  return std::unique_ptr<MonitorLink>(new MonitorLink(std::move(connection)));
}

base::Status MonitorLink::Receive(const std::function<void(const std::string& data)>& on_raw_frame) {
  return connection_->ReadAvailableFrames([&](const ReceivedFrame& frame) {
    if (frame.header.kind == FrameKind::RawFrame && !frame.truncated) on_raw_frame(frame.data);
  });
}

base::Status MonitorLink::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  // A write to an engine that has closed its side is taken by the kernel
  // and lost: asked first, so that a lost frame is never reported as sent.
  if (connection_->PeerGone()) return base::Error("the engine closed the link");
  return connection_->Send(UnprotoViaFrame(0, from, path, info));
}

MonitorLink::~MonitorLink() { connection_->Close(std::chrono::milliseconds(500)); }

}  // namespace engine
