// velmod's status page over HTTP (cpp-httplib), in a thread of its own, read
// only: GET / (HTML), /status.json and /metrics. The pages come from a
// callback, which locks what it reads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace os {

class StatusServer {
 public:
  // The page for a path ("/", "/status.json", "/metrics"), and its type;
  // false when there is no such page.
  using Render = std::function<bool(const std::string& path, std::string* body, std::string* content_type)>;

  StatusServer();
  ~StatusServer();  // stops serving
  StatusServer(const StatusServer&) = delete;
  StatusServer& operator=(const StatusServer&) = delete;

  // Listens on address:port and serves from a thread of its own. false with
  // *error set when the address cannot be used (the port is taken).
  bool Start(const std::string& address, int port, Render render, std::string* error);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

// VELMOD_HTTP: "off", or ADDRESS:PORT (an IPv6 address in brackets); unset
// or empty: 127.0.0.1:8073. false with *error when the value is neither.
struct HttpSetting {
  bool enabled = true;
  std::string address = "127.0.0.1";
  int port = 8073;
};
bool ParseHttpSetting(const char* value, HttpSetting* setting, std::string* error);

}  // namespace os
