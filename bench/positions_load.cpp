// What the stations heard cost the real velmod, against an engine played
// here: STATIONS position frames from as many stations heard as fast as
// velmod takes them, a "CALL p" question every 2,000 frames whose ack is
// timed (each waited for: velmod sets the pace). Then, as asked:
//   write    velmod left to its quarter-hourly write of the positions, a
//            question every 20 ms from 30 s before it, the longest wait
//            for an ack around it and the loop's longest turn in its minute
//   idle     a minute idle (with `privacy N`: that many calls on the
//            privacy list): the CPU velmod takes and its longest turn
//   restart  velmod stopped (what it writes at its stop timed) and started
//            again: how soon it reaches the engine and acks a question, when
//            it has read the file back and how many stations it read
// Prints one "name value" line a figure.
//
// Usage: velmod_positions_load BIN_DIR STATIONS [write] [idle] [privacy N]
//                              [restart | restart-with BIN_DIR2] [keep]
// (restart-with: the velmod of BIN_DIR2 reads back what BIN_DIR's wrote;
// keep: the station folder is left in /tmp, and named)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_peer.h"
#include "bench/loopback.h"

namespace {

using namespace bench_support;
using namespace std::chrono_literals;

// A station of nine characters ("F0A1B2-13"), each its own.
std::string CallOf(int i) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string call = "F";
  int v = i / 6;
  for (int d = 0; d < 5; ++d, v /= 36) call += kDigits[v % 36];
  return call + "-" + std::to_string(10 + i % 6);
}

// Nine of ten compressed (the position's degrees as long as a double's),
// one uncompressed, spread over the northern and western hemispheres.
std::string PositionOf(int i) {
  const double lat = 10 + (i % 7900) * 0.01 + (i % 7) * 0.0001234;
  const double lon = 100 + (i / 7900 % 790) * 0.1 + (i % 13) * 0.0003;  // degrees west
  if (i % 10 == 9) {
    const long lat_h = static_cast<long>(lat * 6000), lon_h = static_cast<long>(lon * 6000);
    char info[64];
    std::snprintf(info, sizeof info, "!%02ld%02ld.%02ldN/%03ld%02ld.%02ldW-", lat_h / 6000, lat_h % 6000 / 100,
                  lat_h % 100, lon_h / 6000, lon_h % 6000 / 100, lon_h % 100);
    return info;
  }
  const auto base91 = [](long value) {
    std::string out(4, ' ');
    for (int d = 3; d >= 0; --d, value /= 91) out[static_cast<std::size_t>(d)] = static_cast<char>(33 + value % 91);
    return out;
  };
  return "!/" + base91(static_cast<long>((90 - lat) * 380926)) + base91(static_cast<long>((180 - lon) * 190463)) +
         "- sT";
}

pid_t StartVelmod(const std::string& bin, const std::string& folder, const std::vector<std::string>& environment) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::chdir(folder.c_str());
    for (const auto& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    const int null = ::open("/dev/null", O_RDWR);
    const int log = ::open("velmod.err", O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(log, 2);
    ::execl((bin + "/velmod").c_str(), "velmod", nullptr);
    ::_exit(127);
  }
  return pid;
}

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The user and system time velmod has taken, in seconds.
double CpuSeconds(pid_t pid) {
  std::istringstream stat(Text("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  for (int i = 1; i <= 13 && stat >> field; ++i) {
  }
  long long utime = 0, stime = 0;
  stat >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void Say(const char* name, const std::string& value) { std::printf("%-34s %s\n", name, value.c_str()); }
void Say(const char* name, double value) { std::printf("%-34s %.1f\n", name, value); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BIN_DIR STATIONS [write] [idle] [privacy N] [restart | restart-with BIN_DIR2] [keep]\n",
                 argv[0]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string bin = argv[1];
  std::string restart_bin = bin;
  const int stations = std::atoi(argv[2]);
  bool write = false, idle = false, restart = false, keep = false;
  int privacy = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    write = write || a == "write";
    idle = idle || a == "idle";
    restart = restart || a == "restart";
    keep = keep || a == "keep";
    if (a == "privacy" && i + 1 < argc) privacy = std::atoi(argv[++i]);
    if (a == "restart-with" && i + 1 < argc) restart = true, restart_bin = argv[++i];
  }
  char folder_template[] = "/tmp/velmod-positions-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  ::mkdir((folder + "/rcommand").c_str(), 0755);
  std::ofstream(folder + "/rcommand/rcsetup.txt") << "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n";
  if (privacy > 0) {
    std::ofstream list(folder + "/rcommand/privacy.txt");
    for (int i = 0; i < privacy; ++i) list << "PV" << i << "X hide\n";
  }
  int engine_port = 0;
  const int listener = Listen(&engine_port);
  const int http_port = FreePort();
  const std::vector<std::string> environment = {
      "AGWPE_HOST=127.0.0.1", "AGWPE_PORT=" + std::to_string(engine_port),
      "VELMOD_HTTP=127.0.0.1:" + std::to_string(http_port), "VELMOD_QUEUE=1000", "VELMOD_SENDER_LIMIT=1000",
      "VELMOD_POSITIONS=" + std::to_string(std::max(stations, 1)), "VELMOD_RADIO_FRAMES_PER_MINUTE=120"};
  const auto started = Clock::now();
  pid_t velmod = StartVelmod(bin, folder, environment);
  AskingEngine engine(listener);
  if (!engine.Accept(30s)) return std::fprintf(stderr, "velmod never reached the engine\n"), 1;
  Say("rss_empty_kb", std::to_string(StatusKb(velmod, "VmRSS")));

  const auto fill_began = Clock::now();
  std::string frames;
  int unacked = 0;
  for (int i = 0; i < stations; ++i) {
    frames += HeardFrame(CallOf(i), PositionOf(i), 1);  // radio port 1: "radio:1" in the file
    if (frames.size() >= 60000 || i % 2000 == 1999 || i == stations - 1) {
      engine.Send(frames);
      frames.clear();
      engine.Pump(0);
    }
    if (i % 2000 == 1999 && !engine.Ask(2s)) ++unacked;
  }
  for (int tries = 0; tries < 600; ++tries) {  // until velmod has taken every frame
    if (MetricValue(Fetch(http_port, "/metrics"), "velmod_positions_kept") == std::to_string(stations)) break;
    engine.Pump(50);
  }
  const auto filled = Clock::now();
  const std::string metrics = Fetch(http_port, "/metrics");
  Say("stations_kept", MetricValue(metrics, "velmod_positions_kept"));
  Say("fill_seconds", Ms(filled - fill_began) / 1000);
  Say("fill_ack_longest_ms", engine.Longest(fill_began, filled).first);
  Say("fill_acks_missing", std::to_string(unacked));
  Say("fill_longest_turn_ms", std::atof(MetricValue(metrics, "velmod_loop_longest_turn_microseconds").c_str()) / 1000);
  Say("rss_filled_kb", std::to_string(StatusKb(velmod, "VmRSS")));
  Say("rss_peak_kb", std::to_string(StatusKb(velmod, "VmHWM")));

  if (idle) {
    // A minute idle, the engine answered, after the fill's minute is past.
    for (const auto until = Clock::now() + 5s; Clock::now() < until;) engine.Pump(100);
    const double cpu_before = CpuSeconds(velmod);
    for (const auto until = Clock::now() + 61s; Clock::now() < until;) engine.Pump(100);
    Say("idle_cpu_percent", (CpuSeconds(velmod) - cpu_before) / 61 * 100);
    Say("idle_longest_turn_ms", std::atof(MetricValue(Fetch(http_port, "/metrics"),
                                                      "velmod_loop_longest_turn_last_minute_microseconds")
                                              .c_str()) / 1000);
  }
  const std::string kept = folder + "/rcommand/velmod-positions.txt";
  if (write) {
    struct stat before {};
    const bool existed = ::stat(kept.c_str(), &before) == 0;
    for (const auto until = started + 14min + 30s; Clock::now() < until;) engine.Pump(100);
    const auto window = Clock::now();
    Clock::time_point written{};
    for (;;) {
      engine.Ask(1s);
      std::this_thread::sleep_for(20ms);
      struct stat now {};
      if (written == Clock::time_point{} && ::stat(kept.c_str(), &now) == 0 &&
          (!existed || now.st_ino != before.st_ino)) {
        written = Clock::now();
        Say("file_bytes", std::to_string(now.st_size));
      }
      if (written != Clock::time_point{} && Clock::now() > written + 3s) break;
      if (Clock::now() > started + 17min) break;
    }
    const auto [longest, asked] = engine.Longest(window, Clock::now());
    Say("write_seen_after_start_s", written == Clock::time_point{} ? -1 : Ms(written - started) / 1000);
    Say("write_ack_longest_ms", longest);
    Say("write_acks", std::to_string(asked));
    Say("write_longest_turn_ms", std::atof(MetricValue(Fetch(http_port, "/metrics"),
                                                       "velmod_loop_longest_turn_last_minute_microseconds")
                                               .c_str()) / 1000);
  }
  if (restart) {
    const auto stopping = Clock::now();
    ::kill(velmod, SIGTERM);
    while (::waitpid(velmod, nullptr, WNOHANG) == 0) engine.Pump(10);
    Say("stop_seconds", Ms(Clock::now() - stopping) / 1000);
    struct stat file {};
    if (::stat(kept.c_str(), &file) == 0) Say("file_bytes_at_stop", std::to_string(file.st_size));
    const std::size_t log_before = Text(folder + "/velmod.err").size();
    const auto again = Clock::now();
    velmod = StartVelmod(restart_bin, folder, environment);
    if (!engine.Accept(120s)) return std::fprintf(stderr, "velmod never reached the engine again\n"), 1;
    Say("restart_engine_reached_ms", Ms(Clock::now() - again));
    const bool acked = engine.Ask(60s);
    Say("restart_first_ack_ms", acked ? Ms(Clock::now() - again) : -1);
    std::string line;
    for (const auto until = again + 120s; Clock::now() < until && line.empty();) {
      engine.Ask(1s);
      std::this_thread::sleep_for(20ms);
      const std::string log = Text(folder + "/velmod.err").substr(log_before);
      const auto at = log.find("stations' last positions");
      if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
        const auto start = log.rfind('\n', at) + 1;
        line = log.substr(start, log.find('\n', at) - start);
      }
    }
    Say("restart_read_back_ms", Ms(Clock::now() - again));
    Say("restart_read_back_line", line.substr(line.find(": ") + 2));
    Say("restart_ack_longest_ms", engine.Longest(again, Clock::now()).first);
    Say("restart_rss_peak_kb", std::to_string(StatusKb(velmod, "VmHWM")));
    Say("restart_longest_turn_ms",
        std::atof(MetricValue(Fetch(http_port, "/metrics"), "velmod_loop_longest_turn_microseconds").c_str()) / 1000);
  }
  std::fflush(stdout);
  ::kill(velmod, SIGKILL);
  ::waitpid(velmod, nullptr, 0);
  if (keep) std::fprintf(stderr, "the station folder is kept: %s\n", folder.c_str());
  if (!keep) std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
