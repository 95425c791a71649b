// velmo: answers one station-location question over APRS and ends.
//
// Started in a station folder (the folder holding "rcommand") with the key to
// look up as its arguments, by velmod or by hand.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/agw_library_link.h"
#include "platform/close_signals.h"
#include "platform/posix_event_loop.h"
#include "platform/program_path.h"
#include "platform/system_clock.h"
#include "platform/terminal_front_end.h"
#include "server/run_options.h"
#include "server/server_run.h"
#ifdef VELMO_HAVE_WINDOWS
#include "platform/window_front_end.h"
#endif

namespace {

// Differs from ExitCompleted (0) and ExitRunError (1), so whoever starts velmo can tell a bad
// environment variable from a run that failed.
constexpr int kExitUsage = 2;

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

// An unset variable leaves *delay as it is, so the default already in RunConfig stands. A value
// that does not parse ends in a message and false; it does not fall back to the default.
bool DelayFromEnvironment(const char* name, int* delay) {
  const char* value = std::getenv(name);
  if (!value) return true;
  const auto parsed = server::ParseDelayMs(value);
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
  // Unset and empty both become the empty string here, which means that neither front end is
  // forced.
  const std::string forced = ui ? ui : "";
  if (!forced.empty() && forced != "window" && forced != "terminal") {
    std::fprintf(stderr, "velmo: VELMO_UI=\"%s\" is neither window nor terminal\n", ui);
    return false;
  }
#ifdef VELMO_HAVE_WINDOWS
  // Forcing the terminal short-circuits the test, so no display is probed. With nothing forced, a
  // missing display quietly gives the terminal; only a forced window turns it into an error.
  const bool display = forced != "terminal" && platform::DisplayAvailable();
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

}  // namespace

int main(int argc, char** argv) {
  // Only dates and times follow the user's locale. The other categories stay in the C locale, so
  // number formatting does not change with the environment.
  std::setlocale(LC_TIME, "");
  // Help counts only as the sole argument: "velmo -- -h" has argc 3, gets past this test and
  // passes -h on as the key.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  server::RunConfig config;
  if (!DelayFromEnvironment("VELMO_START_DELAY_MS", &config.start_delay_ms) ||
      !DelayFromEnvironment("VELMO_RESEND_DELAY_MS", &config.resend_delay_ms)) {
    return kExitUsage;
  }
  bool use_window = false;
  if (!ChooseFrontEnd(&use_window)) return kExitUsage;
  // A first "--" only marks the end of options (velmod passes keys heard on
  // the air that way); everything after it is the key.
  const int first_key = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
  // For "velmo -- KEY" first_key is 2 and the vector holds just KEY. With no arguments both ends
  // of the range meet and the vector is empty.
  config.key = server::KeyFromArguments(std::vector<std::string>(argv + first_key, argv + argc));

  // The run keeps references to the link and the clock, so both are declared before it and
  // destroyed after it.
  platform::AgwLibraryLink link(platform::ProgramFolder());
  platform::SystemClock clock;
#ifdef VELMO_HAVE_WINDOWS
  if (use_window) {
    platform::WindowFrontEnd window(platform::OpenCloseSignalFd());
    // The window is passed twice because it plays both the FrontEnd and the RunHost. The config
    // can be moved from here, since this branch returns.
    server::ServerRun run(std::move(config), window, window, link, clock);
    run.Form_Load();
    return window.Run(run);
  }
#endif
  platform::PosixEventLoop loop;
  // The front end takes its close signal descriptor from the loop, so the loop has to be
  // constructed first.
  platform::TerminalFrontEnd ui(loop.close_signal_fd());
  server::ServerRun run(std::move(config), ui, loop, link, clock);
  run.Form_Load();
  return loop.Run(run);
}
