// silent_engine [--accept] PORT QUESTION...: a packet engine on
// 127.0.0.1:PORT that never answers a registration (with --accept: that
// accepts every registration, whoever holds the call already). It answers the version request, and once a
// client has switched raw frames on it hands that client each QUESTION
// ("SOURCE>DESTINATION:info") as a received frame, one every 200 ms. Every
// frame a client sends is printed on standard output ("KIND FROM>TO info").
// Runs until killed. For testing velmod with a velmo whose engine hangs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/agw_frame.h"
#include "tests/tools/loopback_listener.h"

namespace {

std::string Ax25Address(const std::string& call, bool last) {
  const auto dash = call.find('-');
  const std::string base = call.substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::atoi(call.c_str() + dash + 1);
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < base.size() ? base[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

// "SRC>DST:info" as the data of a raw ("K") frame: port byte, AX.25 frame.
std::string RawFrameData(const std::string& monitor) {
  const auto arrow = monitor.find('>');
  const auto colon = monitor.find(':');
  const std::string source = monitor.substr(0, arrow);
  const std::string destination = monitor.substr(arrow + 1, colon - arrow - 1);
  return std::string(1, '\0') + Ax25Address(destination, false) + Ax25Address(source, true) + "\x03\xF0" +
         monitor.substr(colon + 1);
}

std::string Frame(engine::FrameKind kind, const std::string& data) {
  engine::FrameHeader h;
  h.kind = kind;
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = engine::EncodeHeader(h);
  return std::string(head.begin(), head.end()) + data;
}

void SendAll(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool accept = argc > 1 && std::string(argv[1]) == "--accept";
  if (accept) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: silent_engine [--accept] PORT QUESTION...\n");
    return 2;
  }
  std::vector<std::string> questions(argv + 2, argv + argc);
  const int listener = testing_support::ListenOnLoopback(std::atoi(argv[1]));
  if (listener < 0) {
    std::perror("silent_engine");
    return 1;
  }
  std::map<int, std::string> clients;  // fd -> bytes received, not yet a whole frame
  int raw_client = -1;
  std::size_t next_question = 0;
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& [fd, pending] : clients) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 200);
    if (raw_client >= 0 && next_question < questions.size()) {
      SendAll(raw_client, Frame(engine::FrameKind::RawFrame, RawFrameData(questions[next_question++])));
    }
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients[fd];
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int fd = fds[i].fd;
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        ::close(fd);
        clients.erase(fd);
        if (fd == raw_client) raw_client = -1;
        continue;
      }
      std::string& pending = clients[fd];
      pending.append(chunk, static_cast<std::size_t>(n));
      while (pending.size() >= engine::HeaderSize) {
        std::array<char, engine::HeaderSize> head;
        std::copy_n(pending.begin(), engine::HeaderSize, head.begin());
        const engine::FrameHeader h = engine::DecodeHeader(head);
        if (pending.size() < engine::HeaderSize + h.data_len) break;
        const std::string data = pending.substr(engine::HeaderSize, h.data_len);
        pending.erase(0, engine::HeaderSize + h.data_len);
        std::printf("%c %s>%s %s\n", static_cast<char>(h.kind), h.call_from.c_str(), h.call_to.c_str(),
                    h.kind == engine::FrameKind::SendUnprotoVia && !data.empty()
                        ? data.substr(1 + 10 * static_cast<unsigned char>(data[0])).c_str()
                        : "");
        std::fflush(stdout);
        if (h.kind == engine::FrameKind::Version) SendAll(fd, Frame(engine::FrameKind::Version, std::string(8, '\0')));
        if (h.kind == engine::FrameKind::RawFramesToggle) raw_client = fd;
        // A registration (X) is never answered, unless all are accepted.
        if (h.kind == engine::FrameKind::Register && accept) SendAll(fd, Frame(engine::FrameKind::Register, "\x01"));
      }
    }
  }
}
