// velmod's link to the packet engine: it asks for every received frame raw
// and sends acknowledgements, without registering a call sign.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "aprs/call_sign.h"
#include "engine/connection.h"
#include "engine/engine_address.h"

namespace engine {

class MonitorLink {
 public:
  // Connects and switches raw frames on; an error when the engine cannot be
  // reached or does not answer within a few seconds.
  static base::Result<std::unique_ptr<MonitorLink>> Open(const EngineAddress& address);
  ~MonitorLink();

  // The socket, to wait for with poll.
  int fd() const { return connection_->fd(); }

  // Reads what arrived and calls on_raw_frame(data) for each whole raw ("K")
  // frame. An error when the link was lost.
  base::Status Receive(const std::function<void(const std::string& data)>& on_raw_frame);

  // Sends a UI frame with this info field from `from` through `path`; an
  // error when the link failed or the engine has closed it.
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info);

 private:
  explicit MonitorLink(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
  std::unique_ptr<Connection> connection_;
};

}  // namespace engine
