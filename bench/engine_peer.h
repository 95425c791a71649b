// The AGW engine as the benchmarks play it to the real velmod: frames
// heard on the air written to velmod, and what velmod sends read back; a
// metric read from velmod's /metrics text; velmod's memory from /proc.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/loopback.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline std::string EngineFrame(engine::FrameKind kind, const std::string& data, std::uint8_t port = 0) {
  engine::FrameHeader h;
  h.port = port;
  h.kind = kind;
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = engine::EncodeHeader(h);
  return std::string(head.begin(), head.end()) + data;
}

// An AX.25 address field of "CALL" or "CALL-SSID".
inline std::string AddressField(const std::string& call_and_ssid, bool last) {
  const auto dash = call_and_ssid.find('-');
  const std::string call = call_and_ssid.substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::atoi(call_and_ssid.c_str() + dash + 1);
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

// A UI frame from `source` to APRS holding `info`, as the engine hands
// velmod a frame heard on its `port`.
inline std::string HeardFrame(const std::string& source, const std::string& info, std::uint8_t port = 0) {
  return EngineFrame(engine::FrameKind::RawFrame,
                     std::string(1, '\0') + AddressField("APRS", false) + AddressField(source, true) + "\x03\xF0" + info,
                     port);
}

inline std::string MetricValue(const std::string& metrics, const std::string& name) {
  const auto at = metrics.find("\n" + name + " ");
  if (at == std::string::npos) return "?";
  const auto start = at + name.size() + 2;
  return metrics.substr(start, metrics.find('\n', start) - start);
}

// A line of /proc/PID/status in kB: "VmRSS", "VmHWM".
inline long StatusKb(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// The engine velmod connects to: its version requests answered, raw frames
// switched on, the acks of the questions asked timed.
class AskingEngine {
 public:
  explicit AskingEngine(int listener) : listener_(listener) {}
  // Takes velmod's connection (waiting at most `wait`); false when none came.
  bool Accept(Clock::duration wait) {
    using namespace std::chrono_literals;
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(Ms(wait))) <= 0) return false;
    fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int on = 1;  // a question goes at once, not behind the last one's ack
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    reader_ = engine::FrameReader(4096);
    raw_on_ = false;
    while (!raw_on_) Pump(1000);
    return true;
  }
  void Pump(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    const auto now = Clock::now();
    reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                 [&](const engine::FrameHeader& h, const std::string& data, bool) {
                   if (h.kind == engine::FrameKind::Version) Send(EngineFrame(h.kind, std::string(8, '\0')));
                   if (h.kind == engine::FrameKind::RawFramesToggle) raw_on_ = true;
                   if (h.kind != engine::FrameKind::SendUnprotoVia) return;
                   const auto frame = engine::DecodeUnprotoFrame(h, data);
                   if (!frame || frame->info.size() < 12) return;
                   const auto it = asked_.find(frame->info.substr(1, 9) + frame->info.substr(11));
                   if (it == asked_.end()) return;
                   latencies_.push_back({it->second, Ms(now - it->second)});
                   asked_.erase(it);
                 });
  }
  void Send(const std::string& bytes) { SendAll(fd_, bytes); }
  // A "CALL p" question from a sender of its own; true once acknowledged
  // (waited for at most `wait`).
  bool Ask(Clock::duration wait) {
    const int n = ++asked_count_;
    char sender[16], padded[16];
    std::snprintf(sender, sizeof sender, "PR%d", n % 100000);
    std::snprintf(padded, sizeof padded, "%-9s", sender);
    const std::string number = std::to_string(n % 99999 + 1);
    const std::string key = std::string(padded) + "ack" + number;
    asked_[key] = Clock::now();
    Send(HeardFrame(sender, ":OZ9QTH   :F00001 p{" + number));
    for (const auto until = Clock::now() + wait; Clock::now() < until && asked_.count(key);) Pump(5);
    return asked_.count(key) == 0;
  }
  // The longest ack wait of the questions asked in [from, to), and how many.
  std::pair<double, std::size_t> Longest(Clock::time_point from, Clock::time_point to) const {
    double longest = 0;
    std::size_t n = 0;
    for (const auto& [at, ms] : latencies_) {
      if (at >= from && at < to) longest = std::max(longest, ms), ++n;
    }
    return {longest, n};
  }

 private:
  int listener_, fd_ = -1;
  engine::FrameReader reader_{4096};
  bool raw_on_ = false;
  int asked_count_ = 0;
  std::map<std::string, Clock::time_point> asked_;
  std::vector<std::pair<Clock::time_point, double>> latencies_;
};

}  // namespace bench_support
