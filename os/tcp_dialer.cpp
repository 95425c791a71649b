#include "os/tcp_dialer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <optional>
#include <thread>

namespace os {
namespace {

std::atomic<int> lookups_under_way{0};

// A connected socket notices a peer that vanished within env::LostPeerTime:
// unacknowledged data fails the connection after it (TCP_USER_TIMEOUT), and
// keepalive probes ask an idle peer from half of it on. What velmod writes
// goes at once (TCP_NODELAY): an ack written after a frame the peer has not
// answered would otherwise wait for the peer's delayed acknowledgement,
// some 40 ms.
void WatchPeer(int fd) {
  const int on = 1;
  const int idle = static_cast<int>(env::LostPeerTime.count() / 2);
  const int interval = 10;
  const int count = 3;
  const unsigned timeout_ms = static_cast<unsigned>(env::LostPeerTime.count()) * 1000u;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout_ms, sizeof timeout_ms);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One attempt: the lookup, then base::TcpConnect through the addresses,
// each step from the loop.
class TcpDial : public env::Attempt, public std::enable_shared_from_this<TcpDial> {
 public:
  TcpDial(std::string host, std::string port, env::Env::Connected done, env::Env& env, DescriptorWatch& watch)
      : host_(std::move(host)), port_(std::move(port)), done_(std::move(done)), env_(env), watch_(watch), timer_(env) {}
  ~TcpDial() override { Unwatch(); }

  void Begin(env::Duration timeout, std::shared_ptr<LoopMailbox> mailbox, const NameLookup& lookup) {
    timer_.Start(timeout, [this] { Finish(base::Error("cannot connect to " + host_ + " port " + port_ + ": no answer in time")); });
    if (auto numeric = base::ResolveTcp(host_, port_, true)) {
      // Finished from the loop, never inside the caller's own call.
      env_.After(env::Duration::zero(), [weak = weak_from_this(), addresses = std::move(*numeric)]() mutable {
        if (auto self = weak.lock()) self->Connect(std::move(addresses));
      });
      return;
    }
    if (lookups_under_way.fetch_add(1) >= MaxLookupsUnderWay) {
      --lookups_under_way;
      env_.After(env::Duration::zero(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
          self->Finish(base::Error("cannot resolve " + self->host_ + ": the name service has not answered earlier lookups"));
        }
      });
      return;
    }
    std::thread([weak = weak_from_this(), host = host_, port = port_, mailbox, lookup] {
      auto addresses = lookup(host, port);
      --lookups_under_way;
      mailbox->Post([weak, addresses = std::move(addresses)]() mutable {
        auto self = weak.lock();
        if (!self) return;  // given up meanwhile
        if (!addresses) return self->Finish(addresses.error());
        self->Connect(std::move(*addresses));
      });
    }).detach();
  }

 private:
  void Connect(std::vector<SocketAddress> addresses) {
    connect_.emplace(base::TcpConnect::To(host_, port_, std::move(addresses)));
    Check();
  }

  // Done, or waiting for the socket now being connected (TcpConnect moves
  // on to the next address by itself when one fails).
  void Check() {
    auto done = connect_->Poll();
    if (!done) return Watch(connect_->fd());
    Unwatch();
    if (!*done) return Finish(done->error());
    WatchPeer((**done).get());
    Finish(std::unique_ptr<env::Stream>(std::make_unique<FdStream>(std::move(**done), watch_)));
  }

  void Watch(int fd) {
    if (fd == watched_) return;
    Unwatch();
    watched_ = fd;
    watch_.Set(fd, nullptr, [this] { Check(); });
    watch_.WantWrite(fd, true);
  }
  void Unwatch() {
    if (watched_ >= 0) watch_.Set(watched_, nullptr, nullptr);
    watched_ = -1;
  }

  void Finish(base::Result<std::unique_ptr<env::Stream>> result) {
    const auto keep = shared_from_this();  // `done` may drop the attempt
    Unwatch();
    connect_.reset();
    timer_.Stop();
    if (!done_) return;
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(result));  // may drop this attempt
  }

  std::string host_, port_;
  env::Env::Connected done_;
  env::Env& env_;
  DescriptorWatch& watch_;
  env::Timer timer_;
  std::optional<base::TcpConnect> connect_;
  int watched_ = -1;  // the descriptor registered with the loop
};

// The attempt handed out: dropping it drops the dial.
class DialHandle : public env::Attempt {
 public:
  explicit DialHandle(std::shared_ptr<TcpDial> dial) : dial_(std::move(dial)) {}

 private:
  std::shared_ptr<TcpDial> dial_;
};

}  // namespace

std::unique_ptr<env::Attempt> DialTcp(const std::string& host, const std::string& port, env::Duration timeout,
                                      env::Env::Connected done, env::Env& env, DescriptorWatch& watch,
                                      std::shared_ptr<LoopMailbox> mailbox, const NameLookup& lookup) {
  auto dial = std::make_shared<TcpDial>(host, port, std::move(done), env, watch);
  dial->Begin(timeout, std::move(mailbox), lookup);
  return std::make_unique<DialHandle>(std::move(dial));
}

}  // namespace os
