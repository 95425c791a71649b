#include "velmod_runtime/velmo_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/cp1252.h"
#include "base/retry.h"
#include "base/tcp_stream.h"

namespace velmod_runtime {

base::Status VelmoEndpoint::Listen() {
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return base::Error(std::string("velmo's endpoint: cannot make a socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 4) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return base::Error(std::string("velmo's endpoint: cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  listener_ = std::move(fd);
  port_ = ntohs(address.sin_port);
  status_.up = true;
  status_.since = std::chrono::system_clock::now();
  status_.problem.clear();
  status_.server = "127.0.0.1:" + std::to_string(port_);
  return base::Ok();
}

void VelmoEndpoint::SetRunning(bool running) {
  running_ = running;
  served_this_run_ = false;
  if (!running) CloseClient();
}

void VelmoEndpoint::CloseClient() {
  client_.reset();
  registered_.clear();
  reader_ = engine::FrameReader(4096);
}

void VelmoEndpoint::Drop(const std::string& why) {
  if (!client_.valid()) return;
  report_("velmo's endpoint: closing velmo's link: " + why);
  CloseClient();
}

void VelmoEndpoint::Accept() {
  base::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd.valid()) return;
  if (!running_ || served_this_run_) {
    ++status_.skipped;
    report_("velmo's endpoint: a connection came while no velmo waited for one; closed");
    return;  // closed: only the velmo velmod started is served, once
  }
  served_this_run_ = true;
  CloseClient();
  client_ = std::move(fd);
}

void VelmoEndpoint::Receive(const MayRegister& may_register, const Forward& forward) {
  char chunk[4096];
  while (client_.valid()) {
    const ssize_t n = base::RetryOnInterrupt([&] { return ::recv(client_.get(), chunk, sizeof chunk, MSG_DONTWAIT); });
    if (n > 0) {
      reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                   [&](const engine::FrameHeader& header, const std::string& data, bool truncated) {
                     if (client_.valid()) OnFrame(header, data, truncated, may_register, forward);
                   });
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    CloseClient();  // velmo closed its link (or it failed)
  }
}

void VelmoEndpoint::OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated,
                            const MayRegister& may_register, const Forward& forward) {
  ++status_.frames_in;
  if (header.kind == engine::FrameKind::Register) {
    const std::string call = base::UpperCp1252(header.call_from);
    const bool accepted = may_register(call);
    if (accepted) registered_ = call;
    (void)base::SendAll(client_.get(), engine::RegisterAnswerFrame(header.call_from, accepted), std::chrono::seconds(2));
    if (!accepted) report_("velmo's endpoint: registration of " + call + " refused");
    return;
  }
  if (header.kind == engine::FrameKind::Unregister) return;
  const auto frame = truncated ? std::nullopt : engine::DecodeUnprotoFrame(header, data);
  if (!frame || registered_.empty() || base::UpperCp1252(frame->from) != registered_) {
    ++status_.skipped;
    return;
  }
  if (const auto sent = forward(*frame); !sent) {
    CloseClient();
    return;
  }
  ++status_.frames_out;
}

}  // namespace velmod_runtime
