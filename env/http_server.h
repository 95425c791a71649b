// A small read-only HTTP/1.1 server on the Env's loop: GET and HEAD of the
// paths it is given. Each request read is handed to its owner (Asked),
// who queues it and answers it later from the loop (Answer), making the
// page from its own state: nothing runs beside the loop, nothing is
// answered from inside a stream's read, and nothing waits for a client.
//
// It is bounded, because a status page on a LAN meets careless and hostile
// clients: at most MaxConnections at once (fewer under a low descriptor
// limit: ReservedDescriptors stay for the program it serves; out of
// descriptors it takes no connection for a second and says so once) (a new
// one pushes out the one that has waited longest for its request, so idle
// or slow connections never keep others out; at most half the places are
// taken a turn, at the turn's end, so no connection is pushed out before
// it was read once); a request's line and headers within MaxHeadBytes and
// MaxHeaderLines, and within HeadSeconds; no request body (anything but
// GET and HEAD, or a body, is refused and the connection closed); a client
// that does not read its answers is closed after the same time, and
// nothing of it is read meanwhile. Pipelined requests are answered in
// order, one a connection a turn, and MaxAnswersPerTurn a turn in all. A
// connection stays open after an answer as its client's version expects
// (HTTP/1.1 unless it says "close", HTTP/1.0 only when it asks for
// "keep-alive", and then the answer says so), up to HeadSeconds idle;
// otherwise the answer says "Connection: close" and the connection closes
// once it is sent, so that no reader waits for more. Writes never wait:
// what the client has not taken yet is the one answer it asked for.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/said_once.h"
#include "env/env.h"

namespace env {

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
  // Out of descriptors: how long no connection is taken.
  static constexpr auto ResourcePause = std::chrono::seconds(1);
  // Requests handed to the owner in one turn at most, the rest in the
  // next ones in the order they came: the pages made in a turn are few,
  // however many readers ask at once.
  static constexpr std::size_t MaxAnswersPerTurn = 4;

  // A request read and not answered yet; its connection's number.
  using RequestId = std::uint64_t;
  // The page for a path; nullopt when there is no such page (404).
  using Render = std::function<std::optional<HttpPage>(const std::string& path)>;
  // A request to answer: queued by the owner, who calls Answer for it
  // after, never inside this call.
  using Asked = std::function<void(RequestId request)>;
  // A line for the log: what stops it taking connections (out of
  // descriptors), said once while it lasts.
  using Report = std::function<void(const std::string& line)>;

  explicit HttpServer(Env& env);
  ~HttpServer();  // every connection closed
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on address:port and serves paths. An error naming `what` when
  // the address cannot be used (the port is taken).
  base::Status Start(const std::string& what, const std::string& address, int port, std::vector<std::string> paths,
                     Asked asked, Report report = {});
  // Answers the request Asked told of, its page made by render now;
  // nothing when its connection went meanwhile (closed, past its time,
  // pushed out).
  void Answer(RequestId request, const Render& render);
  std::size_t connections() const { return connections_.size(); }

 private:
  struct Connection;
  // Watches the listener: what waits is taken at the turn's end.
  void Listen();
  void TakeWaiting();
  // Room for one taken in this round (numbered first_new and on).
  void PushOut(RequestId first_new);
  // Its time, for its request or its answer, starts now.
  void Restart(RequestId id, Connection& c);
  void WatchReading(RequestId id, Connection& c, bool reading);
  void OnReadable(RequestId id);
  void OnWritable(RequestId id);
  // A complete head (or one past the bound, or the client's end) waits its
  // turn to be handed to the owner.
  void CheckHead(RequestId id, Connection& c);
  // At the turn's end: MaxAnswersPerTurn requests at most handed over.
  void HandOut();
  void Flush(RequestId id);
  void Close(RequestId id);

  Env& env_;
  std::string what_;
  std::vector<std::string> paths_;
  Asked asked_;
  Report report_;
  std::unique_ptr<Listener> listener_;
  std::size_t max_connections_ = 1;
  std::map<RequestId, std::unique_ptr<Connection>> connections_;  // by number: the order they came in
  RequestId next_id_ = 1;
  // What waits is taken at the end of the turn that saw it, after every
  // connection's read; or once the pause out of descriptors is over.
  Timer take_, paused_;
  std::deque<RequestId> ready_;  // requests read, waiting their turn to be handed over
  Timer hand_out_;
  base::SaidOnce out_of_resources_;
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
// The answer to a head past MaxHeadBytes: refused, and the connection closed.
HttpAnswer AnswerHeadTooLarge();
// Where a request's head ends in the bytes so far (after its empty line);
// npos while it is not complete.
std::size_t HeadEnd(std::string_view bytes);

}  // namespace env
