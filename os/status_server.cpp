/*
 * Serves three fixed paths through one shared handler that asks the render callback for each page.
 * Start binds on the caller's thread and leaves only the accept loop to thread_; the destructor
 * stops the server and joins. ParseHttpSetting is independent of the server and turns the
 * setting's text into an address and port.
 */
#include "os/status_server.h"

#include <httplib.h>

#include <cstdlib>

namespace os {

// Defined here, where httplib::Server is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
StatusServer::StatusServer() = default;

StatusServer::~StatusServer() {
  if (server_) server_->stop();
  // Joined before the members go: the thread uses server_, and destroying a joinable std::thread
  // ends the process.
  if (thread_.joinable()) thread_.join();
}

bool StatusServer::Start(const std::string& address, int port, Render render, std::string* error) {
  server_ = std::make_unique<httplib::Server>();
  server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
  // The callback is copied into the handler and runs on the pool's two threads, so it can be
  // called twice at the same time.
  const auto serve = [render](const httplib::Request& request, httplib::Response& response) {
    std::string body, type;
    if (!render(request.path, &body, &type)) {
      response.status = 404;
      response.set_content("not found\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    response.set_content(body, type);
  };
  for (const char* path : {"/", "/status.json", "/metrics"}) server_->Get(path, serve);
  // Binding before the thread starts lets Start return a failure directly to its caller.
  if (!server_->bind_to_port(address, port)) {
    *error = "cannot serve the status page on " + address + " port " + std::to_string(port) +
             " (is the port taken, or the address not this computer's?)";
    server_.reset();
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

bool ParseHttpSetting(const char* value, HttpSetting* setting, std::string* error) {
  *setting = HttpSetting{};
  if (!value || !*value) return true;
  const std::string text = value;
  if (text == "off") {
    setting->enabled = false;
    return true;
  }
  // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8073"
  // splits into "[::1]" and "8073", and the brackets are then removed.
  const auto colon = text.rfind(':');
  std::string address = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
  char* end = nullptr;
  const long number = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
  // The empty port is tested before *end, because strtol is skipped then and end is still null.
  // The length limit also refuses zero-padded numbers such as "008073".
  if (address.empty() || port.empty() || *end != '\0' || number < 1 || number > 65535 || port.size() > 5) {
    *error = "VELMOD_HTTP=\"" + text + "\" is neither off nor ADDRESS:PORT (e.g. 127.0.0.1:8073)";
    return false;
  }
  setting->address = address;
  setting->port = static_cast<int>(number);
  return true;
}

}  // namespace os
