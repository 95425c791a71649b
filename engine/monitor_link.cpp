#include "engine/monitor_link.h"

#include <chrono>

namespace engine {

std::unique_ptr<MonitorLink> MonitorLink::Open(const EngineAddress& address, std::string* error) {
  auto connection = Connection::Open(address.host, address.port, std::chrono::seconds(3), error);
  if (!connection) return nullptr;
  // The engine may reset a new client's monitoring a moment after accepting
  // it, so raw frames are asked for only after one round trip, and once.
  if (!connection->Send(VersionRequestFrame(), error)) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  ReceivedFrame frame;
  do {
    if (!connection->ReadFrame(deadline, &frame, error)) return nullptr;
  } while (frame.header.kind != FrameKind::Version);
  if (!connection->Send(RawFramesToggleFrame(), error)) return nullptr;
  return std::unique_ptr<MonitorLink>(new MonitorLink(std::move(connection)));
}

bool MonitorLink::Receive(const std::function<void(const std::string& data)>& on_raw_frame, std::string* error) {
  return connection_->ReadAvailableFrames(
      [&](const ReceivedFrame& frame) {
        if (frame.header.kind == FrameKind::RawFrame && !frame.truncated) on_raw_frame(frame.data);
      },
      error);
}

bool MonitorLink::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info,
                       std::string* error) {
  return connection_->Send(UnprotoViaFrame(0, from, path, info), error);
}

MonitorLink::~MonitorLink() { connection_->Close(std::chrono::milliseconds(500)); }

}  // namespace engine
