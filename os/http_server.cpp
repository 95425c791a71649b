#include "os/http_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>

#include "base/retry.h"
#include "base/said_once.h"
#include "base/trim.h"

namespace os {
namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view TrimSpaces(std::string_view text) { return base::Trim(text, " \t\r"); }

// How the connection goes on after an answer: closed at once (said, so
// that no client waits for more), kept as HTTP/1.1 keeps it by default,
// or kept for an HTTP/1.0 client that asked to keep it (said, as such a
// client waits for the close otherwise).
enum class After { Close, KeepAlive, KeepAliveSaid };

std::string Response(int status, const char* reason, const std::string& type, const std::string& body,
                     bool with_body, After after, const char* extra = "") {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  r += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  r += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; img-src 'self'\r\n";
  r += extra;
  if (after == After::Close) r += "Connection: close\r\n";
  if (after == After::KeepAliveSaid) {
    r += "Connection: keep-alive\r\nKeep-Alive: timeout=" + std::to_string(HttpServer::HeadSeconds) + "\r\n";
  }
  r += "\r\n";
  if (with_body) r += body;
  return r;
}

HttpAnswer Refuse(int status, const char* reason, const char* extra = "") {
  return {Response(status, reason, "text/plain; charset=utf-8", std::string(reason) + "\n", true, After::Close, extra),
          true};
}

// The end of a request head in the bytes so far (after its empty line), or npos.
std::size_t HeadEnd(std::string_view in) {
  const auto crlf = in.find("\r\n\r\n");
  const auto lf = in.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  // The earlier ending wins, so a pipelined request with the other kind of line end is not
  // swallowed into this head. For "GET / HTTP/1.1" and two CRLFs, crlf is 14 and the result 18,
  // just past the empty line.
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf + 2 <= lf)) return crlf + 4;
  return lf + 2;
}

// One client. in holds bytes received and not yet answered; out is the response under way, with
// sent bytes of it gone. While out is empty the connection waits for a request. deadline limits
// whichever of the two is going on.
struct Connection {
  base::UniqueFd fd;
  std::string in;
  std::string out;
  std::size_t sent = 0;
  bool close_after = false;
  Clock::time_point deadline;
};

}  // namespace

HttpAnswer AnswerRequest(std::string_view head, const std::vector<std::string>& paths,
                         const HttpServer::Render& render) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < head.size();) {
    const auto end = head.find('\n', start);
    const auto line = TrimSpaces(head.substr(start, end == std::string_view::npos ? end : end - start));
    if (line.empty()) break;
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.empty()) return Refuse(400, "Bad Request");
  if (lines.size() > HttpServer::MaxHeaderLines + 1) return Refuse(431, "Request Header Fields Too Large");
  const std::string_view request = lines[0];
  const auto first_space = request.find(' ');
  const auto last_space = request.rfind(' ');
  if (first_space == std::string_view::npos || last_space == first_space) return Refuse(400, "Bad Request");
  const std::string_view method = request.substr(0, first_space);
  const std::string_view target = request.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = request.substr(last_space + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(400, "Bad Request");
  if (method != "GET" && method != "HEAD") return Refuse(405, "Method Not Allowed", "Allow: GET, HEAD\r\n");
  // HTTP/1.1 keeps a connection unless it says "close"; HTTP/1.0 closes
  // it unless it says "keep-alive" (ab -k, monitoring agents).
  bool says_close = false, says_keep_alive = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) return Refuse(400, "Bad Request");
    const std::string name = Lower(TrimSpaces(lines[i].substr(0, colon)));
    const std::string value = Lower(TrimSpaces(lines[i].substr(colon + 1)));
    // The page takes no body: a request that brings one is refused.
    if ((name == "content-length" && value != "0") || name == "transfer-encoding") {
      return Refuse(413, "Content Too Large");
    }
    if (name == "connection") {
      for (std::size_t start = 0; start <= value.size();) {
        const auto comma = std::min(value.find(',', start), value.size());
        const auto option = TrimSpaces(std::string_view(value).substr(start, comma - start));
        says_close = says_close || option == "close";
        says_keep_alive = says_keep_alive || option == "keep-alive";
        start = comma + 1;
      }
    }
  }
  const bool old_client = version == "HTTP/1.0";
  const bool close = says_close || (old_client && !says_keep_alive);
  const After after = close ? After::Close : old_client ? After::KeepAliveSaid : After::KeepAlive;
  const std::string path(target.substr(0, target.find('?')));
  const bool with_body = method == "GET";
  const bool served = std::find(paths.begin(), paths.end(), path) != paths.end();
  const auto page = served ? render(path) : std::nullopt;
  if (!page) return {Response(404, "Not Found", "text/plain; charset=utf-8", "not found\n", with_body, after), close};
  return {Response(200, "OK", page->content_type, page->body, with_body, after), close};
}

HttpServer::HttpServer() = default;

// Waits for the thread's current turn to end, a render call included, before the members it uses
// are destroyed. If Start was not called or failed, there is no thread to stop.
HttpServer::~HttpServer() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }
}

base::Status HttpServer::Start(const std::string& what, const std::string& address, int port,
                               const std::vector<std::string>& paths, Render render, Report report) {
  const std::string where = what + " on " + address + " port " + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) {
    return base::Error("cannot serve " + where + " (is the address not this computer's?)");
  }
  // Only the first address found is tried. The listener must not block: AcceptNew calls accept4
  // until the queue is empty, and a blocking call there would hold up every connection.
  base::UniqueFd fd(::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int on = 1;
  const bool bound = fd.valid() && ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                     ::bind(fd.get(), list->ai_addr, list->ai_addrlen) == 0 && ::listen(fd.get(), 64) == 0;
  ::freeaddrinfo(list);
  if (!bound) return base::Error("cannot serve " + where + " (is the port taken, or the address not this computer's?)");
  wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake_.valid()) return base::Error::FromErrno(what, "cannot start", errno);
  listener_ = std::move(fd);
  paths_ = paths;
  render_ = std::move(render);
  report_ = std::move(report);
  what_ = what;
  thread_ = std::thread([this] { Serve(); });
  return base::Ok();
}

namespace {

// One connection's turn: writes what is pending, reads what came, and takes
// the next request in order once the last answer has gone. false when the
// connection is done with (closed, failed, or past its time).
bool Service(Connection& c, short revents, Clock::time_point now, const std::vector<std::string>& paths,
             const HttpServer::Render& render) {
  const auto head_time = std::chrono::seconds(HttpServer::HeadSeconds);
  // POLLHUP alone does not end the connection here: bytes that came before the hang-up may still
  // be unread, and recv reports the end by returning 0.
  if (now >= c.deadline || (revents & (POLLERR | POLLNVAL))) return false;
  if (revents & POLLOUT) {
    // MSG_NOSIGNAL turns a client that left in the middle of an answer into an EPIPE error, where
    // a SIGPIPE would by default end the whole process.
    const ssize_t n = ::send(c.fd.get(), c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) c.sent += static_cast<std::size_t>(n);
    if (c.sent == c.out.size()) {
      if (c.close_after) return false;
      c.out.clear();
      c.sent = 0;
      // The time starts afresh only when the whole answer has gone; partial sends do not extend
      // it, so reading a few bytes now and then does not hold a place.
      c.deadline = now + head_time;
    }
  }
  if ((revents & (POLLIN | POLLHUP)) && c.out.empty()) {
    char chunk[4096];
    // in holds at most MaxHeadBytes + 4 bytes, so the subtraction cannot wrap: with 8190 bytes
    // held, room is 6.
    const std::size_t room = std::min(sizeof chunk, HttpServer::MaxHeadBytes + 4 - c.in.size());
    const ssize_t n = room == 0 ? -1 : ::recv(c.fd.get(), chunk, room, 0);
    if (room != 0 && (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))) return false;
    if (n > 0) c.in.append(chunk, static_cast<std::size_t>(n));
  }
  // When an answer has just gone out, control continues to the bytes already in in. A pipelined
  // request is thus answered at once; waiting for more input could last until the deadline.
  if (!c.out.empty() || c.close_after) return true;
  const auto end = HeadEnd(c.in);
  HttpAnswer answer;
  // A head of exactly 8192 bytes is still answered; a longer one, or 8192 bytes with no end in
  // sight, gets 431.
  if (end != std::string::npos && end <= HttpServer::MaxHeadBytes) {
    answer = AnswerRequest(std::string_view(c.in).substr(0, end), paths, render);
    c.in.erase(0, end);
  } else if (c.in.size() >= HttpServer::MaxHeadBytes) {
    answer = Refuse(431, "Request Header Fields Too Large");
  } else {
    return true;  // the head is not complete yet
  }
  c.out = std::move(answer.bytes);
  c.close_after = answer.close;
  c.deadline = now + head_time;
  return true;
}

// Takes the connections waiting; when full, the one that has waited longest
// for its request goes to make room. Half the places at most per turn, and
// never one taken in this same turn: every connection is read at least
// once before a flood of new ones can push it out, so a client that sends
// its request at once is answered however fast others connect.
// Returns the error that stopped it (0: none, or nothing more waiting).
int AcceptNew(int listener, std::list<Connection>& connections, std::size_t max_connections, Clock::time_point now) {
  for (std::size_t accepted = 0; accepted < std::max<std::size_t>(max_connections / 2, 1); ++accepted) {
    base::UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.valid()) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : errno;
    if (connections.size() >= max_connections) {
      // The ones taken in this turn are the last `accepted`.
      const auto served = std::next(connections.begin(), static_cast<std::ptrdiff_t>(connections.size() - accepted));
      // Every deadline is set the same time ahead, so the smallest belongs to the connection that
      // has gone longest without progress. The range is not empty: with 16 places accepted is at
      // most 7, which leaves the first 9 to choose from.
      connections.erase(std::min_element(connections.begin(), served,
                                         [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; }));
    }
    connections.push_back(
        Connection{std::move(fd), {}, {}, 0, false, now + std::chrono::seconds(HttpServer::HeadSeconds)});
  }
  return 0;
}

// A connection that could not be taken for want of memory or descriptors
// stays in the listener's queue, which then stays readable: taking none for
// a while keeps the thread from spinning on it.
bool OutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}
constexpr auto kResourcePause = std::chrono::seconds(1);

}  // namespace

// With 48 reserved, a limit of 50 gives 2 connections and 1024 gives 16. The early return keeps
// the unsigned subtraction from wrapping and still leaves one place at 48 or below.
std::size_t HttpServer::ConnectionsFor(std::uint64_t descriptor_limit) {
  if (descriptor_limit <= ReservedDescriptors) return 1;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(descriptor_limit - ReservedDescriptors, 1, MaxConnections));
}

void HttpServer::Serve() {
  std::list<Connection> connections;
  rlimit limit{};
  const std::size_t max_connections =
      ConnectionsFor(::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : ReservedDescriptors);
  Clock::time_point paused_until{};
  base::SaidOnce out_of_resources;  // said once while it lasts
  for (;;) {
    const bool paused = Clock::now() < paused_until;
    std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}, {listener_.get(), static_cast<short>(paused ? 0 : POLLIN), 0}};
    auto next_deadline = paused ? paused_until : Clock::now() + std::chrono::hours(1);
    for (const auto& c : connections) {
      const short events = c.out.empty() ? (c.close_after ? 0 : POLLIN) : POLLOUT;
      fds.push_back({c.fd.get(), events, 0});
      next_deadline = std::min(next_deadline, c.deadline);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_deadline - Clock::now()).count();
    const int timeout = static_cast<int>(std::max<long long>(wait, 0) + 1);
    if (base::RetryOnInterrupt([&] { return ::poll(fds.data(), fds.size(), timeout); }) < 0) return;
    if (fds[0].revents) return;  // asked to stop
    const auto now = Clock::now();
    std::size_t i = 2;
    for (auto it = connections.begin(); it != connections.end(); ++i) {
      it = Service(*it, fds[i].revents, now, paths_, render_) ? std::next(it) : connections.erase(it);
    }
    if (!(fds[1].revents & POLLIN)) continue;
    const int error = AcceptNew(listener_.get(), connections, max_connections, now);
    if (OutOfResources(error)) {
      paused_until = now + kResourcePause;
      if (out_of_resources.Begins() && report_) {
        report_(what_ + ": cannot take a new connection (" + std::strerror(error) +
                "); taking none for a second at a time until it can");
      }
    } else if (error == 0) {
      out_of_resources.Ends();
    }
  }
}

}  // namespace os
