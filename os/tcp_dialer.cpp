#include "os/tcp_dialer.h"

#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace os {
namespace {

std::atomic<int> lookups_under_way{0};

base::Result<std::vector<SocketAddress>> Resolve(const std::string& host, const std::string& port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) return base::Error("cannot resolve " + host + ": " + ::gai_strerror(rc));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(ai->ai_addr);
    addresses.push_back({ai->ai_family, ai->ai_socktype, ai->ai_protocol, {bytes, bytes + ai->ai_addrlen}});
  }
  ::freeaddrinfo(list);
  return addresses;
}

// One attempt: the lookup, then the addresses in turn.
class TcpDial : public env::Attempt, public std::enable_shared_from_this<TcpDial> {
 public:
  TcpDial(std::string host, std::string port, env::Env::Connected done, env::Env& env, DescriptorWatch& watch)
      : host_(std::move(host)), port_(std::move(port)), done_(std::move(done)), env_(env), watch_(watch), timer_(env) {}
  ~TcpDial() override { Close(); }

  void Begin(env::Duration timeout, std::shared_ptr<LoopMailbox> mailbox, const NameLookup& lookup) {
    timer_.Start(timeout, [this] { Finish(base::Error(Where() + ": no answer in time")); });
    if (auto numeric = NumericAddresses(host_, port_)) {
      addresses_ = std::move(*numeric);
      // Finished from the loop, never inside the caller's own call.
      env_.After(env::Duration::zero(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Next();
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
        self->addresses_ = std::move(*addresses);
        self->Next();
      });
    }).detach();
  }

 private:
  std::string Where() const { return "cannot connect to " + host_ + " port " + port_; }

  void Close() {
    if (fd_.valid()) watch_.Set(fd_.get(), nullptr, nullptr);
    fd_.reset();
  }

  // Starts on the next address; finishes when none is left.
  void Next() {
    Close();
    while (next_ < addresses_.size()) {
      const SocketAddress& a = addresses_[next_++];
      base::UniqueFd fd(::socket(a.family, a.type | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol));
      if (!fd.valid()) {
        last_error_ = std::strerror(errno);
        continue;
      }
      if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(a.bytes.data()),
                    static_cast<socklen_t>(a.bytes.size())) != 0 &&
          errno != EINPROGRESS) {
        last_error_ = std::strerror(errno);
        continue;
      }
      fd_ = std::move(fd);
      watch_.Set(fd_.get(), nullptr, [this] { OnWritable(); });
      watch_.WantWrite(fd_.get(), true);
      return;
    }
    Finish(base::Error(Where() + ": " + last_error_));
  }

  void OnWritable() {
    int so_error = 0;
    socklen_t length = sizeof so_error;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &so_error, &length);
    if (so_error != 0) {
      last_error_ = std::strerror(so_error);
      return Next();
    }
    watch_.Set(fd_.get(), nullptr, nullptr);
    Finish(std::unique_ptr<env::Stream>(std::make_unique<FdStream>(std::move(fd_), watch_)));
  }

  void Finish(base::Result<std::unique_ptr<env::Stream>> result) {
    const auto keep = shared_from_this();  // `done` may drop the attempt
    Close();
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
  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  base::UniqueFd fd_;
  std::string last_error_ = "no address";
};

// The attempt handed out: dropping it drops the dial.
class DialHandle : public env::Attempt {
 public:
  explicit DialHandle(std::shared_ptr<TcpDial> dial) : dial_(std::move(dial)) {}

 private:
  std::shared_ptr<TcpDial> dial_;
};

}  // namespace

base::Result<std::vector<SocketAddress>> SystemNameLookup(const std::string& host, const std::string& port) {
  return Resolve(host, port, 0);
}

std::optional<std::vector<SocketAddress>> NumericAddresses(const std::string& host, const std::string& port) {
  auto addresses = Resolve(host, port, AI_NUMERICHOST | AI_NUMERICSERV);
  if (!addresses) return std::nullopt;
  return std::move(*addresses);
}

std::unique_ptr<env::Attempt> DialTcp(const std::string& host, const std::string& port, env::Duration timeout,
                                      env::Env::Connected done, env::Env& env, DescriptorWatch& watch,
                                      std::shared_ptr<LoopMailbox> mailbox, const NameLookup& lookup) {
  auto dial = std::make_shared<TcpDial>(host, port, std::move(done), env, watch);
  dial->Begin(timeout, std::move(mailbox), lookup);
  return std::make_unique<DialHandle>(std::move(dial));
}

}  // namespace os
