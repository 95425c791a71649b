// A small read-only HTTP/1.1 server in a thread of its own: GET and HEAD of
// the paths it is given, each page made by a callback when it is asked for.
//
// It is bounded, because a status page on a LAN meets careless and hostile
// clients: at most MaxConnections at once (fewer under a low descriptor
// limit: ReservedDescriptors stay for the program it serves; out of
// descriptors it takes no connection for a second and says so once) (a new one pushes out the one
// that has waited longest for its request, so idle or slow connections never
// keep others out; at most half the places are taken a turn, and no
// connection is pushed out before it was read once); a request's line and headers within MaxHeadBytes and
// MaxHeaderLines, and within HeadSeconds; no request body (anything but GET
// and HEAD, or a body, is refused and the connection closed); a client that
// does not read its answers is closed after the same time. Pipelined
// requests are answered in order. A connection stays open after an answer
// as its client's version expects (HTTP/1.1 unless it says "close",
// HTTP/1.0 only when it asks for "keep-alive", and then the answer says
// so), up to HeadSeconds idle; otherwise the answer says "Connection:
// close" and the connection closes once it is sent, so that no reader
// waits for more. Every descriptor is close-on-exec.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace os {

struct HttpPage {
  std::string body;
  std::string content_type;
};

class HttpServer {
 public:
  static constexpr std::size_t MaxConnections = 16;
  static constexpr std::size_t MaxHeadBytes = 8192;
  static constexpr std::size_t MaxHeaderLines = 64;
  static constexpr int HeadSeconds = 5;
  // Descriptors the page never takes for its clients, for the program it
  // serves (its links, its child's stream, its files): the page takes at
  // most the descriptor limit less these, and MaxConnections at most.
  static constexpr std::uint64_t ReservedDescriptors = 48;
  static std::size_t ConnectionsFor(std::uint64_t descriptor_limit);

  // The page for a path; nullopt when there is no such page (404). Called
  // from the server's thread: it locks what it reads.
  using Render = std::function<std::optional<HttpPage>(const std::string& path)>;
  // A line for the log, from the server's thread: what stops it taking
  // connections (out of descriptors), said once while it lasts.
  using Report = std::function<void(const std::string& line)>;

  HttpServer();
  ~HttpServer();  // stops serving
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on address:port and serves paths from a thread of its own. An
  // error naming `what` is served when the address cannot be used (the port
  // is taken).
  base::Status Start(const std::string& what, const std::string& address, int port,
                     const std::vector<std::string>& paths, Render render, Report report = {});

 private:
  void Serve();

  base::UniqueFd listener_;
  base::UniqueFd wake_;  // an eventfd: written to stop the thread
  std::vector<std::string> paths_;
  Render render_;
  Report report_;
  std::string what_;
  std::thread thread_;
};

// The answer to one request head (the bytes up to and including the empty
// line), apart from sockets for the tests: the response's bytes, and
// whether the connection must close after it.
struct HttpAnswer {
  std::string bytes;
  bool close = false;
};
HttpAnswer AnswerRequest(std::string_view head, const std::vector<std::string>& paths,
                         const HttpServer::Render& render);

}  // namespace os
