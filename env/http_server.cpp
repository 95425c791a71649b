#include "env/http_server.h"

#include <algorithm>

namespace env {
namespace {

constexpr auto kHeadTime = std::chrono::seconds(HttpServer::HeadSeconds);
// Read into a connection at most: a head at its bound, and enough to see
// where it ends.
constexpr std::size_t kMaxRead = HttpServer::MaxHeadBytes + 4;

}  // namespace

struct HttpServer::Connection {
  Connection(Env& env, std::unique_ptr<Stream> s) : stream(std::move(s)), expiry(env) {}

  // Reading its request, the request read and waiting its turn, the
  // request with the owner, or its answer going out.
  enum class State { Reading, Ready, Asked, Writing };
  std::unique_ptr<Stream> stream;
  State state = State::Reading;
  std::string in;            // read, not yet a request
  std::string head;          // the request with the owner
  bool too_large = false;    // its head went past MaxHeadBytes
  bool ended = false;        // the client closed its side: nothing more comes
  std::string out;           // the answer, while it goes out
  std::size_t sent = 0;
  bool close_after = false;
  SteadyTime deadline;       // for its request, or for its answer to be taken
  Timer expiry;              // closes it at the deadline
};

std::size_t HttpServer::ConnectionsFor(std::uint64_t descriptor_limit) {
  if (descriptor_limit <= ReservedDescriptors) return 1;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(descriptor_limit - ReservedDescriptors, 1, MaxConnections));
}

HttpServer::HttpServer(Env& env) : env_(env), take_(env), paused_(env), hand_out_(env) {}

HttpServer::~HttpServer() = default;

base::Status HttpServer::Start(const std::string& what, const std::string& address, int port,
                               std::vector<std::string> paths, Asked asked, Report report) {
  auto listener = env_.ListenTcp(address, port);
  if (!listener) return base::Error("cannot serve " + what + " on " + listener.error().message(), listener.error().kind());
  listener_ = std::move(*listener);
  what_ = what;
  paths_ = std::move(paths);
  asked_ = std::move(asked);
  report_ = std::move(report);
  max_connections_ = ConnectionsFor(env_.DescriptorLimit());
  Listen();
  return base::Ok();
}

void HttpServer::Listen() {
  listener_->Watch([this] {
    if (!take_.running()) take_.Start(Duration::zero(), [this] { TakeWaiting(); });
  });
}

void HttpServer::TakeWaiting() {
  // Taken in this round: the numbers from here on, never pushed out by it.
  const RequestId first_new = next_id_;
  for (std::size_t taken = 0; taken < std::max<std::size_t>(max_connections_ / 2, 1); ++taken) {
    auto accepted = listener_->Accept();
    if (!accepted) {
      // A connection that cannot be taken stays waiting, and the listener
      // ready: taking none for a while keeps the loop from spinning on it.
      if (out_of_resources_.Begins() && report_) {
        report_(what_ + ": " + accepted.error().message() + "; taking none for a second at a time until it can");
      }
      listener_->Watch(nullptr);
      paused_.Start(ResourcePause, [this] { Listen(); });
      return;
    }
    if (!*accepted) break;
    if (connections_.size() >= max_connections_) PushOut(first_new);
    const RequestId id = next_id_++;
    Connection& c = *connections_.emplace(id, std::make_unique<Connection>(env_, std::move(*accepted))).first->second;
    Restart(id, c);
    c.stream->Watch([this, id] { OnReadable(id); }, [this, id] { OnWritable(id); });
  }
  out_of_resources_.Ends();
}

void HttpServer::PushOut(RequestId first_new) {
  // The one that has waited longest for its request; only when none waits
  // for one, the one whose answer has waited longest.
  const auto older = connections_.lower_bound(first_new);
  const auto out = std::min_element(connections_.begin(), older, [](const auto& a, const auto& b) {
    const bool a_busy = a.second->state != Connection::State::Reading;
    const bool b_busy = b.second->state != Connection::State::Reading;
    return a_busy != b_busy ? b_busy : a.second->deadline < b.second->deadline;
  });
  if (out != older) connections_.erase(out);
}

void HttpServer::Close(RequestId id) { connections_.erase(id); }

void HttpServer::Restart(RequestId id, Connection& c) {
  c.deadline = env_.Now() + kHeadTime;
  c.expiry.Start(kHeadTime, [this, id] { Close(id); });
}

void HttpServer::WatchReading(RequestId id, Connection& c, bool reading) {
  c.stream->Watch(reading ? std::function<void()>([this, id] { OnReadable(id); }) : nullptr,
                  [this, id] { OnWritable(id); });
}

void HttpServer::OnReadable(RequestId id) {
  const auto it = connections_.find(id);
  if (it == connections_.end() || it->second->state != Connection::State::Reading) return;
  Connection& c = *it->second;
  char chunk[4096];
  while (!c.ended && c.in.size() < kMaxRead) {
    const auto got = c.stream->Read(chunk, std::min(sizeof chunk, kMaxRead - c.in.size()));
    if (!got) {
      c.ended = true;
    } else if (*got == 0) {
      break;
    } else {
      c.in.append(chunk, *got);
    }
  }
  CheckHead(id, c);
}

void HttpServer::CheckHead(RequestId id, Connection& c) {
  if (HeadEnd(c.in) == std::string::npos && c.in.size() < MaxHeadBytes) {
    if (c.ended) Close(id);
    return;  // the head is not complete yet
  }
  // Nothing more is read until its answer has gone: what the client sends
  // meanwhile waits in the kernel, bounded by TCP's window.
  c.state = Connection::State::Ready;
  WatchReading(id, c, false);
  Restart(id, c);
  ready_.push_back(id);
  if (!hand_out_.running()) hand_out_.Start(Duration::zero(), [this] { HandOut(); });
}

void HttpServer::HandOut() {
  for (std::size_t handed = 0; handed < MaxAnswersPerTurn && !ready_.empty();) {
    const RequestId id = ready_.front();
    ready_.pop_front();
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second->state != Connection::State::Ready) continue;  // gone meanwhile
    Connection& c = *it->second;
    if (const auto end = HeadEnd(c.in); end != std::string::npos && end <= MaxHeadBytes) {
      c.head = c.in.substr(0, end);
      c.in.erase(0, end);
    } else {
      c.too_large = true;
      c.in.clear();
    }
    c.state = Connection::State::Asked;
    ++handed;
    asked_(id);
  }
  // The rest in the next turn, in the order they came.
  if (!ready_.empty()) hand_out_.Start(Duration::zero(), [this] { HandOut(); });
}

void HttpServer::Answer(RequestId request, const Render& render) {
  const auto it = connections_.find(request);
  if (it == connections_.end() || it->second->state != Connection::State::Asked) return;
  Connection& c = *it->second;
  auto answer = c.too_large ? AnswerHeadTooLarge() : AnswerRequest(c.head, paths_, render);
  c.head.clear();
  c.out = std::move(answer.bytes);
  c.sent = 0;
  c.close_after = answer.close;
  c.state = Connection::State::Writing;
  Restart(request, c);
  Flush(request);
}

void HttpServer::OnWritable(RequestId id) {
  const auto it = connections_.find(id);
  if (it != connections_.end() && it->second->state == Connection::State::Writing) Flush(id);
}

void HttpServer::Flush(RequestId id) {
  Connection& c = *connections_.at(id);
  while (c.sent < c.out.size()) {
    const auto taken = c.stream->Write(std::string_view(c.out).substr(c.sent));
    if (!taken) return Close(id);
    if (*taken == 0) break;
    c.sent += *taken;
  }
  const bool all_sent = c.sent == c.out.size();
  c.stream->WantWrite(!all_sent);
  if (!all_sent) return;
  if (c.close_after) return Close(id);
  // Kept: idle for HeadSeconds at most, and the next request read (none
  // comes from a client that closed its side: it is closed once what it
  // sent before is answered). One read already waits its turn: a client
  // that pipelines many gets one answer a turn.
  c.out.clear();
  c.sent = 0;
  c.state = Connection::State::Reading;
  Restart(id, c);
  WatchReading(id, c, !c.ended);
  CheckHead(id, c);
}

}  // namespace env
