// velmod: hears questions on the air through the packet engine, acknowledges
// the ones it takes on and starts velmo for each, one at a time. Run it in
// the station folder (the folder holding "rcommand"), typically from systemd.
//
// This file checks the settings and the environment, takes the station
// folder's lock, and wires the daemon's loop (os/velmod_daemon.h) to the
// signals, the engine address and the velmo program beside this one; the
// decisions live in velmod/listener.h.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/engine_address.h"
#include "os/program_path.h"
#include "os/signal_fd.h"
#include "os/station_lock.h"
#include "os/status_server.h"
#include "os/velmod_daemon.h"
#include "station/station_folder.h"
#include "station/station_identity.h"
#include "velmo/question_run.h"
#include "velmo/run_options.h"
#include "velmod/exit_status.h"
#include "velmod/listener.h"

namespace {

using os::VelmodSay;

constexpr char kUsage[] =
    "Usage: velmod\n"
    "Run in the station folder (the folder holding rcommand). Hears APRS messages to the\n"
    "call sign of rcommand/rcsetup.txt line 1 through the packet engine at AGWPE_HOST\n"
    "(default 127.0.0.1) port AGWPE_PORT (default 8000), acknowledges the questions it takes\n"
    "on through the path of line 2, writes rcommand/Rcommand.txt for each and starts the\n"
    "velmo beside this program, one question at a time, senders served in turn.\n"
    "\n"
    "Environment:\n"
    "  VELMO_START_DELAY_MS, VELMO_RESEND_DELAY_MS   passed on to velmo (at most 60000 each)\n"
    "  VELMOD_QUEUE            questions that may wait for velmo (default 50)\n"
    "  VELMOD_SENDER_LIMIT     questions taken from one sender per window (default 5)\n"
    "  VELMOD_SENDER_WINDOW_S  that window in seconds (default 600)\n"
    "  VELMOD_HTTP             the status page: ADDRESS:PORT or off (default 127.0.0.1:8073)\n"
    "SIGHUP reads the settings again; SIGTERM or SIGINT ends it.\n";

// The longest delay velmod lets a velmo wait: every second of it holds the
// whole queue, and a sender retries a message after a minute or two.
constexpr int kMaxDaemonDelayMs = 60000;

// A whole number from low to high in the variable, or its default when it is
// unset. false with a message naming the variable when it is anything else.
bool NumberFromEnvironment(const char* name, long low, long high, long* value) {
  const char* text = std::getenv(name);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
    VelmodSay(std::string(name) + "=\"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
              std::to_string(high));
    return false;
  }
  *value = parsed;
  return true;
}

bool DelayFromEnvironment(const char* name, int* delay) {
  const char* text = std::getenv(name);
  if (!text) return true;
  const auto parsed = velmo::ParseDelayMs(text);
  if (!parsed) {
    VelmodSay(std::string(name) + "=\"" + text + "\" is not a delay in whole milliseconds");
    return false;
  }
  if (*parsed > kMaxDaemonDelayMs) {
    VelmodSay(std::string(name) + "=" + text + " is longer than velmod allows (" + std::to_string(kMaxDaemonDelayMs) +
              " ms): each velmo would hold every question behind it that long");
    return false;
  }
  *delay = *parsed;
  return true;
}

bool LimitsFromEnvironment(velmod::ListenerLimits* limits) {
  int start_delay = velmo::DefaultStartDelayMs;
  int resend_delay = velmo::DefaultResendDelayMs;
  long queue = static_cast<long>(limits->max_queued);
  long sender_limit = static_cast<long>(limits->sender_limit);
  long sender_window = limits->sender_window.count();
  if (!DelayFromEnvironment("VELMO_START_DELAY_MS", &start_delay) ||
      !DelayFromEnvironment("VELMO_RESEND_DELAY_MS", &resend_delay) ||
      !NumberFromEnvironment("VELMOD_QUEUE", 1, 1000, &queue) ||
      !NumberFromEnvironment("VELMOD_SENDER_LIMIT", 1, 1000, &sender_limit) ||
      !NumberFromEnvironment("VELMOD_SENDER_WINDOW_S", 1, 86400, &sender_window)) {
    return false;
  }
  limits->velmo_time_limit = velmod::VelmoTimeLimit(start_delay, resend_delay);
  limits->max_queued = static_cast<std::size_t>(queue);
  limits->sender_limit = static_cast<std::size_t>(sender_limit);
  limits->sender_window = std::chrono::seconds(sender_window);
  return true;
}

int Main(int argc, char** argv) {
  // A closed standard output or error (a pipe whose reader left) must not
  // stop the station: writes to it fail quietly instead.
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velmod %s\n", VELMO_VERSION);
    return velmod::ExitStopped;
  }
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? velmod::ExitStopped : velmod::ExitUsage;
  }
  std::string error;
  const auto engine_address = engine::EngineAddressFromEnvironment(&error);
  if (!engine_address) {
    VelmodSay(error);
    return velmod::ExitUsage;
  }
  velmod::ListenerLimits limits;
  if (!LimitsFromEnvironment(&limits)) return velmod::ExitUsage;
  os::HttpSetting http;
  if (!os::ParseHttpSetting(std::getenv("VELMOD_HTTP"), &http, &error)) {
    VelmodSay(error);
    return velmod::ExitUsage;
  }

  const station::StationFolder folder;
  auto identity = station::ReadStationIdentity(folder, &error);
  if (!identity) {
    VelmodSay(error);
    return velmod::ExitFileProblem;
  }
  if (station::IsPlaceholderCall(identity->call)) {
    // Name the file the operator edits, also when the folder links to it.
    std::error_code ignored;
    const std::string real = std::filesystem::canonical(folder.settings(), ignored).string();
    VelmodSay((real.empty() ? folder.settings() : real) + ": line 1 is still the placeholder call sign " +
              identity->call + "; put the station's own call sign there before velmod goes on the air");
    return velmod::ExitFileProblem;
  }
  const std::string velmo = os::ProgramFolder() + "/velmo";
  if (::access(velmo.c_str(), X_OK) != 0) {
    VelmodSay(velmo + ": " + std::strerror(errno));
    return velmod::ExitFileProblem;
  }
  os::StationLock lock;
  if (!lock.Take(folder.velmod_lock(), &error)) {
    VelmodSay(error);
    return velmod::ExitFolderInUse;
  }
  const int signal_fd = os::OpenSignalFd({SIGCHLD, SIGTERM, SIGINT, SIGHUP}, &error);
  if (signal_fd < 0) {
    VelmodSay(error);
    return velmod::ExitSystemFailure;
  }
  os::VelmodDaemon daemon(std::move(*identity), *engine_address, velmo, folder, limits);
  if (http.enabled) {
    // Answering questions matters more than the page: without it, go on.
    if (daemon.ServeStatusPage(http, &error)) {
      VelmodSay("status page on http://" + (http.address.find(':') != std::string::npos ? "[" + http.address + "]"
                                                                                         : http.address) +
                ":" + std::to_string(http.port) + "/");
    } else {
      VelmodSay(error + "; going on without the status page");
    }
  }
  return daemon.Run(signal_fd);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    VelmodSay(error.what());
    return velmod::ExitSystemFailure;
  }
}
