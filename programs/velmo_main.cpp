// velmo: answers one station-location question over APRS and ends.
//
// Started in a station folder (the folder holding "rcommand") with the key to
// look up as its arguments, by velmod or by hand. This file wires the run
// (velmo/question_run.h) to the front end, the event loop, the link library
// and the clock.
#include <signal.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "os/agw_library_link.h"
#include "os/posix_event_loop.h"
#include "os/program_path.h"
#include "os/signal_fd.h"
#include "os/system_clock.h"
#include "ui/terminal_front_end.h"
#include "velmo/answer_preview.h"
#include "velmo/exit_status.h"
#include "velmo/question_run.h"
#include "velmo/run_options.h"
#include "ui/window_module.h"

namespace {

constexpr char kUsage[] =
    "Usage: velmo [--] KEY...\n"
    "       velmo --print [--long] [--to CALL] [--] KEY...\n"
    "Answers one question: waits, reads rcommand/rcsetup.txt and rcommand/Rcommand.txt,\n"
    "looks KEY (a call sign, or \"antal\" from the owner) up in rcommand/qth.dat, sends the\n"
    "answer as an APRS message twice through the packet engine, logs the run in\n"
    "rcommand/qthserv.txt and ends. Run it in the station folder.\n"
    "With --print it only shows the answer, every part as it would go on the air\n"
    "(--long: the long form; --to: the asker, default N0CALL), and sends nothing.\n"
    "Options may follow the key; \"--\" ends them. -h, --help: this help; --version.\n"
    "\n"
    "Environment:\n"
    "  AGWPE_HOST, AGWPE_PORT    the packet engine (default 127.0.0.1 port 8000)\n"
    "  VELMO_START_DELAY_MS      wait before reading the request (default 10000)\n"
    "  VELMO_RESEND_DELAY_MS     wait before the second send (default 5000)\n"
    "  VELMO_UI                  window, terminal, or journal (velmod's: no list on standard output;\n"
    "                            default: the window when DISPLAY is set)\n"
    "  VELMO_AIR_TEXT            the answer's text on the air: utf-8 (default), windows-1252, iso-8859-1\n"
    "                            or ascii\n"
    "  VELMO_PART_CHARS          the most characters a message shows, 20 to 67 (default 67): longer\n"
    "                            answers go in parts of this length\n"
    "  VELMO_ANSWER_FORM         short: never the long form with its postal address (default as-asked)\n"
    "  VELMO_MESSAGE_NUMBER      the first message number, 1 to 99 (velmod sets it; default: drawn 1 to 20)\n"
    "  VELMO_REPLY_ACK           the question's reply-ack number, carried back by every part (velmod sets it)\n";

// The window when a display is there and the desktop windows are
// installed, the terminal otherwise, unless VELMO_UI chose one; false (with
// a message) when the choice cannot be had. *windows: the module, when the
// window is used.
bool UseWindow(velmo::VelmoOptions::FrontEndChoice choice, const ui::WindowModule** windows) {
  using Choice = velmo::VelmoOptions::FrontEndChoice;
  *windows = nullptr;
  if (choice == Choice::Terminal || choice == Choice::Journal) return true;
  std::string why;
  const ui::WindowModule* module = ui::LoadWindowModule(os::ProgramFolder(), VELMO_VERSION, &why);
  if (!module) {
    if (choice != Choice::Window) return true;
    std::fprintf(stderr, "velmo: VELMO_UI=window, but %s\n",
                 why.empty() ? "the desktop windows are not installed (the package velmo-desktop)" : why.c_str());
    return false;
  }
  const bool display = module->display_available();
  if (choice == Choice::Window && !display) {
    std::fprintf(stderr, "velmo: VELMO_UI=window, but no X display can be opened (is DISPLAY set?)\n");
    return false;
  }
  if (display) *windows = module;
  return true;
}

int Main(int argc, char** argv) {
  std::setlocale(LC_TIME, "");
  // A closed standard output or error (`velmo KEY | head -n 1`) must not
  // stop the run before it has sent and logged: writes there fail quietly.
  ::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails (EFBIG) and is reported as any
  // failed write, instead of ending the run without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  auto options = velmo::ParseVelmoOptions(std::vector<std::string>(argv + 1, argv + argc), base::ProcessEnvironment);
  if (!options) {
    std::fprintf(stderr, "velmo: %s\n", options.error().message().c_str());
    return velmo::ExitBadEnvironment;
  }
  if (options->action == velmo::VelmoOptions::Action::Help) {
    std::fputs(kUsage, stdout);
    return velmo::ExitCompleted;
  }
  if (options->action == velmo::VelmoOptions::Action::Version) {
    std::printf("velmo %s\n", VELMO_VERSION);
    return velmo::ExitCompleted;
  }
  if (options->action == velmo::VelmoOptions::Action::Print) {
    const auto shown = velmo::PreviewAnswer({station_folder::StationFolder{}, options->key, options->print_to,
                                             options->print_long ? station_folder::AnswerForm::Long : station_folder::AnswerForm::Short,
                                             options->air_text, options->short_form_only, options->part_chars});
    if (!shown) {
      std::fprintf(stderr, "velmo: %s\n", shown.error().message().c_str());
      return velmo::ExitFileProblem;
    }
    std::fputs(shown->c_str(), stdout);
    return velmo::ExitCompleted;
  }
  if (struct stat rcommand{}; ::stat("rcommand", &rcommand) != 0 || !S_ISDIR(rcommand.st_mode)) {
    // Not a station folder: said at once, not after the start delay.
    std::fprintf(stderr,
                 "velmo: no station folder here (no ./rcommand): velmo answers the one question that velmod wrote "
                 "to rcommand/Rcommand.txt of a station folder, and velmod starts it there. To see an answer "
                 "without sending it, run velmo --print CALL in the station folder (README: \"Trying it without a "
                 "radio\")\n");
    return velmo::ExitFileProblem;
  }
  const ui::WindowModule* windows = nullptr;
  if (!UseWindow(options->front_end, &windows)) return velmo::ExitBadEnvironment;
  velmo::RunConfig config{station_folder::StationFolder{}, options->key, options->start_delay_ms,
                          options->resend_delay_ms, options->station_call_sign, options->air_text,
                          options->short_form_only, options->message_number, options->reply_ack,
                          options->part_chars};

  const auto signals = os::OpenSignalFd(os::CloseSignals());
  if (!signals) {
    std::fprintf(stderr, "velmo: %s\n", signals.error().message().c_str());
    return velmo::ExitSystemFailure;
  }
  const int signal_fd = signals->get();
  os::AgwLibraryLink link(os::ProgramFolder());
  os::SystemClock clock;
  if (windows) {
    const auto window = windows->open_question_window(signal_fd);
    velmo::QuestionRun run(std::move(config), *window, *window, link, clock);
    run.Start();
    return window->Run(run);
  }
  os::PosixEventLoop loop(signal_fd);
  ui::TerminalFrontEnd terminal(loop.close_signal_fd(),
                                options->front_end == velmo::VelmoOptions::FrontEndChoice::Journal);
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
