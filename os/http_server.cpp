#include "os/http_server.h"

#include <httplib.h>

namespace os {

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

base::Status HttpServer::Start(const std::string& what, const std::string& address, int port,
                               const std::vector<std::string>& paths, Render render) {
  server_ = std::make_unique<httplib::Server>();
  server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
  const auto serve = [render](const httplib::Request& request, httplib::Response& response) {
    const auto page = render(request.path);
    if (!page) {
      response.status = 404;
      response.set_content("not found\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    response.set_content(page->body, page->content_type);
  };
  for (const auto& path : paths) server_->Get(path, serve);
  if (!server_->bind_to_port(address, port)) {
    server_.reset();
    return base::Error("cannot serve " + what + " on " + address + " port " + std::to_string(port) +
                       " (is the port taken, or the address not this computer's?)");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return base::Ok();
}

}  // namespace os
