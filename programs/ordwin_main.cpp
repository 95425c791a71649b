// ordwin: rebuilds the station file qth.dat from a ";"-separated station list.
//
// This file wires the conversion (ordwin/compile_station_list.h) to the
// command line, or, on a desktop with no arguments, to the window with its
// one button (ordwin/compile_chosen_list.h, ui/compiler_window.h).
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "ordwin/compile_chosen_list.h"
#include "ordwin/compile_station_list.h"
#include "ordwin/exit_status.h"
#include "os/program_path.h"
#ifdef VELMO_HAVE_WINDOWS
#include "ui/compiler_window.h"
#include "ui/message_box.h"
#include "ui/window_front_end.h"
#endif

namespace {

using namespace ordwin;

constexpr char kUsage[] =
    "Usage: ordwin [-v] [-o OUTPUT] SOURCE\n"
    "       ordwin                (on a desktop: the window with its one button)\n"
    "Rebuilds the station file from SOURCE, a station list with one station per line and\n"
    "its fields separated by \";\": line n becomes record n. SOURCE may be UTF-8 or\n"
    "windows-1252; lines end in LF or CR LF.\n"
    "\n"
    "  -o OUTPUT  write OUTPUT (default: qth.dat in the folder of the ordwin program)\n"
    "  -v         print a summary line on standard error\n"
    "  --help     show this help\n"
    "\n"
    "The old station file is replaced only when the new one is complete.\n";

#ifdef VELMO_HAVE_WINDOWS
// The window: one button, the open-file dialog, and the program ends after a
// conversion, silently when it worked, with a message box when it failed.
int RunWindow(const ListPlaces& places, const std::string& note) {
  return ui::RunCompilerWindow([&](int* status) {
    ui::FltkOpenFileDialog dialog;
    try {
      if (CompileChosenList(dialog, places) == ClickOutcome::Cancelled) return false;
      *status = ExitConverted;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ordwin: %s\n", error.what());
      ui::ShowMessageBox("ordwin", error.what());
      *status = ExitFileProblem;
    }
    return true;
  }, note);
}
#endif

int Main(int argc, char** argv) {
  // A closed standard error must not cut a conversion short.
  ::signal(SIGPIPE, SIG_IGN);
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"desktop", no_argument, nullptr, 'D'},
      {nullptr, 0, nullptr, 0}};
  bool desktop = false;
  std::string output;
  bool output_given = false;
  bool verbose = false;
  int opt;
  opterr = 0;
  while ((opt = getopt_long(argc, argv, "+o:v", kOptions, nullptr)) != -1) {
    switch (opt) {
      case 'o':
        output = optarg;
        output_given = true;
        break;
      case 'v': verbose = true; break;
      case 'h': std::fputs(kUsage, stdout); return ExitConverted;
      case 'V': std::printf("ordwin %s\n", VELMO_VERSION); return ExitConverted;
      // The desktop entry's way in: the window, its lists and station file
      // in places a desktop user has (see DesktopPlaces).
      case 'D': desktop = true; break;
      default:
        std::fprintf(stderr, "ordwin: %s\n", optopt == 'o' ? "-o needs a file name" : "unknown option");
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
  }
#ifdef VELMO_HAVE_WINDOWS
  if (argc == 1 && ui::DisplayAvailable()) return RunWindow(ProgramFolderPlaces(os::ProgramFolder()), "");
  if (desktop && argc == 2 && ui::DisplayAvailable()) {
    const char* home = std::getenv("HOME");
    const ListPlaces places = DesktopPlaces(os::ProgramFolder(), home && *home ? home : "/");
    return RunWindow(places, "Station file: " + places.station_file);
  }
#endif
  if (desktop) {
    std::fputs("ordwin: --desktop shows the window, and needs an X display (DISPLAY)\n", stderr);
    return ExitUsage;
  }
  if (argc - optind != 1 || (argc > optind && argv[optind][0] == '\0')) {
    std::fputs(kUsage, stderr);
    return ExitUsage;
  }
  const bool default_output = !output_given;
  if (default_output) output = os::ProgramFolder() + "/" + StationFileName;

  try {
    const auto summary = CompileStationList(argv[optind], output);
    if (verbose) {
      std::fprintf(stderr, "ordwin: %lld records written to %s, %lld fields dropped, %lld characters replaced%s\n",
                   static_cast<long long>(summary.records), output.c_str(),
                   static_cast<long long>(summary.fields_dropped),
                   static_cast<long long>(summary.characters_replaced),
                   summary.source_was_utf8 ? "" : " (source read as windows-1252)");
    }
  } catch (const std::exception& error) {  // FileError names the file; anything else is as bad
    std::fprintf(stderr, "ordwin: %s\n", error.what());
    if (default_output && ::access(os::ProgramFolder().c_str(), W_OK) != 0) {
      std::fprintf(stderr, "ordwin: the program's folder cannot be written; use -o OUTPUT, e.g. "
                           "ordwin -o rcommand/qth.dat %s\n", argv[optind]);
    }
    return ExitFileProblem;
  }
  return ExitConverted;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ordwin: %s\n", error.what());
    return ExitFileProblem;
  }
}
