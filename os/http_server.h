// A small read-only HTTP server (cpp-httplib) in a thread of its own: GET
// and HEAD of the paths it is given, each page made by a callback at the
// moment it is asked for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace httplib {
class Server;
}

namespace os {

struct HttpPage {
  std::string body;
  std::string content_type;
};

class HttpServer {
 public:
  // The page for a path; nullopt when there is no such page (404). Called
  // from the server's threads: it locks what it reads.
  using Render = std::function<std::optional<HttpPage>(const std::string& path)>;

  HttpServer();
  ~HttpServer();  // stops serving
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on address:port and serves paths from a thread of its own. An
  // error naming `what` is served when the address cannot be used (the port
  // is taken).
  base::Status Start(const std::string& what, const std::string& address, int port,
                     const std::vector<std::string>& paths, Render render);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace os
