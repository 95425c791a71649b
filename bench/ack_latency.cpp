// How long a question heard on the radio waits for its ack while another
// peer of velmod's misbehaves. The real velmod runs against an engine
// played here (each question a raw frame; the time from writing it to
// reading velmod's ack is the latency), beside, one case at a time:
//   quiet       nothing else
//   streaming   an APRS-IS server sending valid lines as fast as velmod takes them
//   not-reading an APRS-IS server that sends 900 questions and reads nothing
//               (fewer than the queue's 1,000: the case times acks, and a
//               queue filled to its bound refuses the radio's first question
//               or not as velmo's first run ends a moment before or after it)
//   no-dns      an APRS-IS server named by a host the name server never answers for
//   connecting  a local program opening connections to velmod as fast as it can
//   ack-flood   an APRS-IS server sending acks addressed to the station, from
//               60,000 senders in turn, as fast as velmod takes them
//   page-readers four readers of the status page, each asking for "/" again
//               as soon as its answer is in, on a connection it keeps
// It prints p50 and p99 of the ack latency, velmod's peak resident memory,
// and the loop's longest turn from /metrics.
//
// Usage: velmod_ack_latency BIN_DIR [QUESTIONS [CASE]]   (bench/ack-latency runs it)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_peer.h"
#include "bench/loopback.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace bench_support;

struct Result {
  std::vector<double> latencies_ms;
  long peak_rss_kb = 0;
  std::string longest_turn_us, longest_turn_minute_us;
};

// One case: velmod started, the hostile peer set going, questions heard
// every 50 ms, the acks timed.
Result RunCase(const std::string& bin, const std::string& name, int questions) {
  char folder_template[] = "/tmp/velmod-bench-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  ::mkdir((folder + "/rcommand").c_str(), 0755);
  std::ofstream(folder + "/rcommand/rcsetup.txt") << "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n";
  int engine_port = 0, aprs_port = 0;
  const int engine_listener = Listen(&engine_port);
  const int aprs_listener = Listen(&aprs_port);
  const int http_port = FreePort();
  std::atomic<bool> done{false};
  std::vector<std::thread> hostile;

  std::vector<std::string> environment = {"AGWPE_HOST=127.0.0.1", "AGWPE_PORT=" + std::to_string(engine_port),
                                          "VELMOD_HTTP=127.0.0.1:" + std::to_string(http_port),
                                          "VELMOD_QUEUE=1000", "VELMOD_SENDER_LIMIT=1000",
                                          "VELMO_START_DELAY_MS=60000"};
  std::vector<std::string> argv = {bin + "/velmod"};
  if (name == "streaming" || name == "not-reading" || name == "ack-flood") {
    environment.push_back("VELMOD_APRSIS=127.0.0.1:" + std::to_string(aprs_port));
    environment.push_back("VELMOD_APRSIS_PASSCODE=13023");
  }
  if (name == "no-dns") {
    // A name server that never answers: a UDP socket on 127.0.0.1:53 that
    // reads nothing, made velmod's only name server in a mount namespace
    // of its own.
    std::ofstream(folder + "/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
    environment.push_back("VELMOD_APRSIS=aprs.bench.invalid:14580");
    environment.push_back("VELMOD_APRSIS_PASSCODE=13023");
    argv = {"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
            "mount --bind " + folder + "/resolv.conf /etc/resolv.conf && exec " + bin + "/velmod"};
  }
  int dns = -1;
  if (name == "no-dns") {
    dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(53);
    if (::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::fprintf(stderr, "no-dns: cannot bind port 53\n");
  }

  const pid_t velmod = ::fork();
  if (velmod == 0) {
    ::chdir(folder.c_str());
    for (const auto& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }

  if (name == "streaming" || name == "not-reading" || name == "ack-flood") {
    hostile.emplace_back([&, name] {
      const int fd = ::accept4(aprs_listener, nullptr, nullptr, SOCK_CLOEXEC);
      SendAll(fd, "# bench server\r\n# logresp OZ9QTH verified, server BENCH\r\n");
      if (name == "not-reading") {
        std::string questions;
        for (int i = 0; i < 900; ++i) {
          questions += "AS" + std::to_string(i) + ">APRS,TCPIP*,qAC,BENCH::OZ9QTH   :oz7xyz{" + std::to_string(i) + "\r\n";
        }
        SendAll(fd, questions);
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } else {
        // Whole lines only: a chunk is sent again from where the last send stopped.
        int next_ack = 0;
        const auto chunk = [&] {
          std::string lines;
          while (lines.size() < 65536) {
            if (name == "ack-flood") {
              const int i = next_ack++ % 60000;
              lines += "AF" + std::to_string(i) + ">APRS,TCPIP*,qAC,BENCH::OZ9QTH   :ack" + std::to_string(i % 999 + 1) +
                       "\r\n";
            } else {
              lines += "OZ1XYZ>APRS,TCPIP*,qAC,BENCH::OZ5ABC   :traffic for another station\r\n";
            }
          }
          return lines;
        };
        std::string pending = chunk();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        char sink[4096];
        while (!done) {
          (void)!::recv(fd, sink, sizeof sink, 0);
          pollfd p{fd, POLLOUT, 0};
          if (::poll(&p, 1, 100) <= 0) continue;
          const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
          if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
          if (pending.empty()) pending = chunk();
        }
      }
      ::close(fd);
    });
  }
  if (name == "connecting") {
    hostile.emplace_back([&] {
      while (!done) {
        if (const int fd = ConnectLoopback(http_port); fd >= 0) ::close(fd);
      }
    });
  }
  if (name == "page-readers") {
    for (int reader = 0; reader < 4; ++reader) {
      hostile.emplace_back([&] {
        // The page listens once velmod is up.
        for (int tries = 0; tries < 100 && !done; ++tries) {
          ReadPageAgainAndAgain(http_port, "/", [&] { return done.load(); });
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    }
  }

  // The engine: the version answered, raw frames switched on, then questions.
  const int engine = ::accept4(engine_listener, nullptr, nullptr, SOCK_CLOEXEC);
  engine::FrameReader reader(4096);
  std::map<std::string, Clock::time_point> asked;  // "SENDER ackN" -> when heard
  Result result;
  bool raw_on = false;
  const auto read_some = [&](int timeout_ms) {
    pollfd p{engine, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char chunk[8192];
    const ssize_t n = ::recv(engine, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    const auto now = Clock::now();
    reader.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                [&](const engine::FrameHeader& h, const std::string& data, bool) {
                  if (h.kind == engine::FrameKind::Version) SendAll(engine, EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
                  if (h.kind == engine::FrameKind::RawFramesToggle) raw_on = true;
                  if (h.kind != engine::FrameKind::SendUnprotoVia) return;
                  const auto frame = engine::DecodeUnprotoFrame(h, data);
                  if (!frame) return;
                  const std::string key = frame->info.substr(1, 9) + frame->info.substr(11);
                  if (const auto it = asked.find(key); it != asked.end()) {
                    result.latencies_ms.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
                    asked.erase(it);
                  }
                });
  };
  while (!raw_on) read_some(1000);
  std::this_thread::sleep_for(std::chrono::seconds(name == "no-dns" ? 3 : 1));  // the hostile peer at work
  for (int i = 0; i < questions; ++i) {
    char sender[16];
    std::snprintf(sender, sizeof sender, "RB%d", i);
    const std::string number = std::to_string(i % 99999 + 1);
    char padded[16];
    std::snprintf(padded, sizeof padded, "%-9s", sender);
    asked[std::string(padded) + "ack" + number] = Clock::now();
    SendAll(engine, HeardFrame(sender, ":OZ9QTH   :oz7xyz{" + number));
    const auto until = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < until) read_some(10);
  }
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < until && !asked.empty()) read_some(10);

  const std::string metrics = Fetch(http_port, "/metrics");
  result.longest_turn_us = MetricValue(metrics, "velmod_loop_longest_turn_microseconds");
  result.longest_turn_minute_us = MetricValue(metrics, "velmod_loop_longest_turn_last_minute_microseconds");
  // velmod itself: under unshare it is the child's pid after exec.
  result.peak_rss_kb = StatusKb(velmod, "VmHWM");
  done = true;
  ::kill(velmod, SIGKILL);
  ::waitpid(velmod, nullptr, 0);
  ::close(engine);
  for (auto& t : hostile) t.join();
  // velmo waits out its start delay in a group of its own: stopped too.
  std::system(("pkill -KILL -f '^" + bin + "/velmo -- ' >/dev/null 2>&1").c_str());
  ::close(engine_listener);
  ::close(aprs_listener);
  if (dns >= 0) ::close(dns);
  std::system(("rm -rf '" + folder + "'").c_str());
  if (result.latencies_ms.size() < static_cast<std::size_t>(questions)) {
    std::fprintf(stderr, "%s: %zu of %d questions acknowledged\n", name.c_str(), result.latencies_ms.size(), questions);
  }
  return result;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [QUESTIONS [CASE]]\n", argv[0]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const int questions = argc > 2 ? std::atoi(argv[2]) : 200;
  std::printf("%-12s %10s %10s %10s %14s %14s\n", "case", "acks", "p50 ms", "p99 ms", "longest turn", "peak RSS");
  for (const std::string name :
       {"quiet", "streaming", "not-reading", "no-dns", "connecting", "ack-flood", "page-readers"}) {
    if (argc > 3 && name != argv[3]) continue;
    const Result r = RunCase(argv[1], name, questions);
    std::printf("%-12s %10zu %10.2f %10.2f %11s us %11ld kB\n", name.c_str(), r.latencies_ms.size(),
                Percentile(r.latencies_ms, 0.5), Percentile(r.latencies_ms, 0.99), r.longest_turn_us.c_str(),
                r.peak_rss_kb);
    std::fflush(stdout);
  }
  return 0;
}
