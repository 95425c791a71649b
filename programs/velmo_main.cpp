// velmo: answers one station-location question over APRS and ends.
//
// Started in a station folder (the folder holding "rcommand") with the key to
// look up as its arguments, by velmod or by hand. This file wires the run
// (velmo/question_run.h) to the front end, the event loop, the link library
// and the clock.
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/engine_address.h"
#include "os/agw_library_link.h"
#include "os/posix_event_loop.h"
#include "os/program_path.h"
#include "os/signal_fd.h"
#include "os/system_clock.h"
#include "ui/terminal_front_end.h"
#include "velmo/exit_status.h"
#include "velmo/question_run.h"
#include "velmo/run_options.h"
#ifdef VELMO_HAVE_WINDOWS
#include "ui/window_front_end.h"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: velmo [--] KEY...\n"
    "Answers one question: waits, reads rcommand/rcsetup.txt and rcommand/Rcommand.txt,\n"
    "looks KEY (a call sign, or \"antal\" from the owner) up in rcommand/qth.dat, sends the\n"
    "answer as an APRS message twice through the packet engine, logs the run in\n"
    "rcommand/qthserv.txt and ends. Run it in the station folder.\n"
    "\n"
    "Environment:\n"
    "  AGWPE_HOST, AGWPE_PORT    the packet engine (default 127.0.0.1 port 8000)\n"
    "  VELMO_START_DELAY_MS      wait before reading the request (default 10000)\n"
    "  VELMO_RESEND_DELAY_MS     wait before the second send (default 5000)\n"
    "  VELMO_UI                  window or terminal (default: the window when DISPLAY is set)\n";

bool DelayFromEnvironment(const char* name, int* delay) {
  const char* value = std::getenv(name);
  if (!value) return true;
  const auto parsed = velmo::ParseDelayMs(value);
  if (!parsed) {
    std::fprintf(stderr, "velmo: %s=\"%s\" is not a delay in whole milliseconds (0 to 86400000)\n", name, value);
    return false;
  }
  *delay = *parsed;
  return true;
}

// The window when a display is there, the terminal otherwise; VELMO_UI
// forces one.
bool ChooseFrontEnd(bool* use_window) {
  const char* ui = std::getenv("VELMO_UI");
  const std::string forced = ui ? ui : "";
  if (!forced.empty() && forced != "window" && forced != "terminal") {
    std::fprintf(stderr, "velmo: VELMO_UI=\"%s\" is neither window nor terminal\n", ui);
    return false;
  }
#ifdef VELMO_HAVE_WINDOWS
  const bool display = forced != "terminal" && ui::DisplayAvailable();
  if (forced == "window" && !display) {
    std::fprintf(stderr, "velmo: VELMO_UI=window, but no X display can be opened (is DISPLAY set?)\n");
    return false;
  }
  *use_window = display;
#else
  if (forced == "window") {
    std::fprintf(stderr, "velmo: VELMO_UI=window, but this velmo was built without windows (FLTK)\n");
    return false;
  }
  *use_window = false;
#endif
  return true;
}

int Main(int argc, char** argv) {
  std::setlocale(LC_TIME, "");
  // A closed standard output or error (`velmo KEY | head -n 1`) must not
  // stop the run before it has sent and logged: writes there fail quietly.
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return velmo::ExitCompleted;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velmo %s\n", VELMO_VERSION);
    return velmo::ExitCompleted;
  }

  velmo::RunConfig config;
  if (!DelayFromEnvironment("VELMO_START_DELAY_MS", &config.start_delay_ms) ||
      !DelayFromEnvironment("VELMO_RESEND_DELAY_MS", &config.resend_delay_ms)) {
    return velmo::ExitBadEnvironment;
  }
  bool use_window = false;
  if (!ChooseFrontEnd(&use_window)) return velmo::ExitBadEnvironment;
  // The link library reads the engine's address when it connects; a wrong
  // one is refused here, before the run starts.
  std::string error;
  if (!engine::EngineAddressFromEnvironment(&error)) {
    std::fprintf(stderr, "velmo: %s\n", error.c_str());
    return velmo::ExitBadEnvironment;
  }
  // A first "--" only marks the end of options (velmod passes keys heard on
  // the air that way); everything after it is the key.
  const int first_key = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
  config.key = velmo::KeyFromArguments(std::vector<std::string>(argv + first_key, argv + argc));

  const int signal_fd = os::OpenSignalFd(os::CloseSignals(), &error);
  if (signal_fd < 0) {
    std::fprintf(stderr, "velmo: %s\n", error.c_str());
    return velmo::ExitSystemFailure;
  }
  os::AgwLibraryLink link(os::ProgramFolder());
  os::SystemClock clock;
#ifdef VELMO_HAVE_WINDOWS
  if (use_window) {
    ui::WindowFrontEnd window(signal_fd);
    velmo::QuestionRun run(std::move(config), window, window, link, clock);
    run.Start();
    return window.Run(run);
  }
#endif
  os::PosixEventLoop loop(signal_fd);
  ui::TerminalFrontEnd terminal(loop.close_signal_fd());
  velmo::QuestionRun run(std::move(config), terminal, loop, link, clock);
  run.Start();
  return loop.Run(run);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {  // nothing the run throws gets here; the system ran out of something
    std::fprintf(stderr, "velmo: %s\n", error.what());
    return velmo::ExitSystemFailure;
  }
}
