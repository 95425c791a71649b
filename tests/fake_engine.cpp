/*
 * Plays the engine's side of one TCP conversation on a background thread, following a script. The
 * constructor binds and listens before it starts the thread that runs Serve, which takes a single
 * client, records each complete frame in frames_ and answers registrations. Finish joins that
 * thread before it copies frames_, so the vector needs no lock.
 */
#include "tests/fake_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

// recv may give fewer bytes than asked, hence the loop. False means the stream ended or failed
// before size bytes came; a size of 0 gives true without touching the socket, which lets frames
// without data through.
bool ReadAll(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, out, size, 0);
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, a client that has already left could raise SIGPIPE and end the test
    // process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string EngineFrame(char kind, std::string data, std::uint32_t announced_len) {
  engine::FrameHeader h;
  h.kind = static_cast<engine::FrameKind>(kind);
  // UINT32_MAX stands for the true length. Another value goes out as given: 5 with one byte of
  // data announces four bytes that never follow.
  h.data_len = announced_len == UINT32_MAX ? static_cast<std::uint32_t>(data.size()) : announced_len;
  const auto head = engine::EncodeHeader(h);
  return std::string(head.begin(), head.end()) + data;
}

int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

FakeEngine::FakeEngine(EngineScript script) : script_(std::move(script)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so the kernel chooses one and getsockname tells which.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("fake engine cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

FakeEngine::~FakeEngine() {
  // The join comes first because Serve polls and accepts on listen_fd_.
  Finish();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::vector<ReceivedFrame> FakeEngine::Finish() {
  if (thread_.joinable()) thread_.join();
  return frames_;
}

void FakeEngine::Release() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port_));
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
}

void FakeEngine::Serve() {
  pollfd p{listen_fd_, POLLIN, 0};
  if (::poll(&p, 1, 15000) <= 0) return;  // nobody came
  const int fd = ::accept(listen_fd_, nullptr, nullptr);
  if (fd < 0) return;
  for (;;) {
    std::array<char, engine::HeaderSize> head;
    if (!ReadAll(fd, head.data(), head.size())) break;
    ReceivedFrame frame{engine::DecodeHeader(head), {}};
    frame.data.resize(frame.header.data_len);
    if (!ReadAll(fd, frame.data.data(), frame.data.size())) break;
    frames_.push_back(frame);
    if (frame.header.kind == engine::FrameKind::Register) {
      SendAll(fd, script_.before_answer);
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.answer_delay_ms));
      if (script_.answer != EngineScript::Answer::Never) {
        // The data is one byte of value 1 or 0, not a digit character.
        SendAll(fd, EngineFrame('X', std::string(1, script_.answer == EngineScript::Answer::Accept ? 1 : 0)));
      }
      // Sent even when the answer is Never.
      SendAll(fd, script_.after_answer);
      if (script_.close_after_answer) break;
    }
    // Registrations count too: with 2, a registration and one more frame are enough to close.
    if (script_.close_after_frames >= 0 && static_cast<int>(frames_.size()) >= script_.close_after_frames) break;
  }
  ::close(fd);
}

}  // namespace testing_support
