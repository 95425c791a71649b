#include "listener/monitor_link.h"

#include <chrono>

namespace listener {

std::unique_ptr<MonitorLink> MonitorLink::Open(const std::string& host, const std::string& port, std::string* error) {
  auto connection = agw::Connection::Open(host, port, std::chrono::seconds(3), error);
  if (!connection) return nullptr;
  // The engine may reset a new client's monitoring a moment after accepting
  // it, so raw frames are asked for only after one round trip, and once.
  if (!connection->Send(agw::VersionRequestFrame(), error)) return nullptr;
  const auto deadline = agw::Clock::now() + std::chrono::seconds(3);
  agw::FrameHeader header;
  std::string data;
  do {
    if (!connection->ReadFrame(deadline, 0, &header, &data, error)) return nullptr;
  } while (header.kind != 'R');
  agw::FrameHeader raw_on;
  raw_on.kind = 'k';
  const auto head = agw::EncodeHeader(raw_on);
  if (!connection->Send(std::string(head.begin(), head.end()), error)) return nullptr;
  return std::unique_ptr<MonitorLink>(new MonitorLink(std::move(connection)));
}

bool MonitorLink::Send(const std::string& from, const agw::AddressPath& path, const std::string& info,
                       std::string* error) {
  return connection_->Send(agw::UnprotoViaFrame(0, from, path, info), error);
}

MonitorLink::~MonitorLink() { connection_->Close(std::chrono::milliseconds(500)); }

}  // namespace listener
