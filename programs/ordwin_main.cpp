// ordwin: rebuilds the station file qth.dat from a ";"-separated station list.
//
// This file wires the conversion (ordwin/compile_station_list.h) to the
// command line, or, on a desktop with no arguments, to the window with its
// one button (ordwin/compile_chosen_list.h, ui/compiler_window.h).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ordwin/callbook_sources.h"
#include "ordwin/command_line.h"
#include "ordwin/compile_chosen_list.h"
#include "ordwin/compile_report.h"
#include "ordwin/compile_station_list.h"
#include "ordwin/exit_status.h"
#include "ordwin/https_fetch.h"
#include "ordwin/list_import.h"
#include "ordwin/temporary_file.h"
#include "os/program_path.h"
#include "ui/window_module.h"

namespace {

using namespace ordwin;

constexpr char kUsage[] =
    "Usage: ordwin [-v] [--strict] [-o OUTPUT] [--sources] [--fetch] SOURCE    (options before or after SOURCE)\n"
    "       ordwin --check SOURCE\n"
    "       ordwin                (on a desktop: the window with its one button)\n"
    "Rebuilds the station file from SOURCE, a station list with one station per line and\n"
    "its fields separated by \";\": line n becomes record n. SOURCE may be UTF-8 or\n"
    "windows-1252; lines end in LF or CR LF.\n"
    "\n"
    "  -o, --output OUTPUT  write OUTPUT (default: qth.dat in the folder of the ordwin program)\n"
    "  -v, --verbose  print a summary line on standard error\n"
    "  --check    check SOURCE and name its problems; write nothing\n"
    "  --strict   refuse a list with problems (status 3); the station file is unchanged\n"
    "  --columns MAP  SOURCE is a delimited list with a header row: MAP names the column\n"
    "             of each field, e.g. call=Callsign,name=Name,address=Street,postcode=Zip,town=City\n"
    "             (fields: name, address, postcode, town, call, or 1 to 13)\n"
    "  --separator C  its separator: \",\" (default), tab, \"|\" or \";\"; quoted as CSV has it\n"
    "  --sources  SOURCE is a file naming sources, one a line: list [URL] PATH, csv [URL] PATH MAP\n"
    "             [SEPARATOR], fcc-uls [URL] PATH (the FCC's l_amat.zip), ised [URL] PATH\n"
    "             (amateur_delim.txt); the first line with a call answers; what each gave is kept\n"
    "             in OUTPUT.sources, what the run did in OUTPUT.run\n"
    "  --fetch    fetch each source that names its https:// URL to PATH.new first (nothing when\n"
    "             it did not change); the compile checks it before it takes PATH's place.\n"
    "             --fetch without --sources only fetches (status 4: a fetch failed, the old kept)\n"
    "  --allow-fewer  take a callbook or a download with fewer than half the stations of the last\n"
    "  --max-time S, --max-size MIB  a download's bounds (default 3600 s, 1024 MiB)\n"
    "  --cacert FILE  trust only FILE's certificates for the fetch (default: the system's)\n"
    "  -h, --help  show this help\n"
    "\n"
    "The old station file is replaced only when the new one is complete. Each problem\n"
    "of the list (a call sign that cannot be found as written, one listed twice, a field\n"
    "cut at its width, a character APRS reserves) is named on standard error.\n";

// Each line of the report on standard error, as ordwin's.
void Say(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::fprintf(stderr, "ordwin: %s\n", line.c_str());
}
void WarnOfMixedEncodings(const std::string& source, const CompileSummary& summary) {
  Say(MixedEncodingLines(source, summary));
}

// The window: one button, the open-file dialog, and the program ends after a
// conversion, silently when it worked, with a message box when it failed.
int RunWindow(const ui::WindowModule& windows, const ListPlaces& places, const std::string& note) {
  return windows.run_compiler_window([&](int* status) {
    const auto dialog = windows.open_file_dialog();
    const auto outcome = CompileChosenList(*dialog, places);
    if (outcome && !*outcome) return false;  // cancelled
    *status = ExitConverted;
    if (outcome) WarnOfMixedEncodings(dialog->picked_path, **outcome);
    if (!outcome) {
      std::fprintf(stderr, "ordwin: %s\n", outcome.error().message().c_str());
      windows.show_message_box("ordwin", outcome.error().message());
      *status = ExitFileProblem;
    }
    return true;
  }, note);
}

// The desktop windows when they are installed and a display is there;
// nullptr otherwise, with *why saying why when they are installed but
// cannot be used.
const ui::WindowModule* DesktopWindows(std::string* why) {
  const ui::WindowModule* windows = ui::LoadWindowModule(os::ProgramFolder(), VELMO_VERSION, why);
  return windows && windows->display_available() ? windows : nullptr;
}

void ReportProblems(const std::string& source, const CompileSummary& summary) { Say(ProblemLines(source, summary)); }

// name: the list as the operator named it (an imported list is read from
// a temporary station list).
// failure: why it failed, for the callbook's run record.
int Check(const OrdwinOptions& options, const std::string& name, std::string* failure = nullptr) {
  const auto summary = CheckStationList(options.source);
  if (!summary) {
    std::fprintf(stderr, "ordwin: %s\n", summary.error().message().c_str());
    if (failure) *failure = summary.error().message();
    return ExitFileProblem;
  }
  WarnOfMixedEncodings(name, *summary);
  ReportProblems(name, *summary);
  if (summary->problems_total == 0) {
    std::fprintf(stderr, "ordwin: %s: %lld %s, no problems\n", name.c_str(),
                 static_cast<long long>(summary->records), summary->records == 1 ? "line" : "lines");
  }
  // A check that names a problem fails, as a check: scripts and timers can
  // tell a list that is not clean from one that is.
  if ((options.strict || options.check_only) && summary->problems_total > 0) {
    if (failure) *failure = name + ": " + std::to_string(summary->problems_total) + " problems (--strict)";
    return ExitListProblems;
  }
  return ExitConverted;
}

int Compile(const OrdwinOptions& options, const std::string& name, std::string* failure = nullptr) {
  if (options.strict) {
    // Checked first: a list with problems leaves the station file as it was.
    if (const int checked = Check(options, name, failure); checked != ExitConverted) return checked;
  }
  const bool default_output = !options.output;
  const std::string output = default_output ? os::ProgramFolder() + "/" + StationFileName : *options.output;
  const auto summary = CompileStationList(options.source, output);
  if (!summary) {
    std::fprintf(stderr, "ordwin: %s\n", summary.error().message().c_str());
    if (failure) *failure = summary.error().message();
    if (default_output && ::access(os::ProgramFolder().c_str(), W_OK) != 0) {
      std::fprintf(stderr, "ordwin: the program's folder cannot be written; use -o OUTPUT, e.g. "
                           "ordwin -o rcommand/qth.dat %s\n", options.source.c_str());
    }
    return ExitFileProblem;
  }
  if (!options.strict) {
    WarnOfMixedEncodings(name, *summary);
    ReportProblems(name, *summary);
  }
  if (options.verbose) {
    const auto count = [](std::int64_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string encoding =
        summary->cp1252_lines == 0 ? ""
        : summary->utf8_lines == 0 ? " (source read as windows-1252)"
                                   : " (" + count(summary->cp1252_lines, "line", "lines") + " read as windows-1252)";
    std::fprintf(stderr, "ordwin: %s written to %s, %s dropped, %s replaced, %s%s\n",
                 count(summary->records, "record", "records").c_str(), output.c_str(),
                 count(summary->fields_dropped, "field", "fields").c_str(),
                 count(summary->characters_replaced, "character", "characters").c_str(),
                 count(summary->problems_total, "problem", "problems").c_str(), encoding.c_str());
  }
  return ExitConverted;
}

// A delimited list with a header row, imported: written as a station list
// to a temporary file, which then stands in for SOURCE.
int Import(OrdwinOptions options) {
  const auto separator = ParseSeparator(options.separator.empty() ? "," : options.separator);
  const auto columns = ParseColumnMap(options.columns);
  if (!separator || !columns) {
    std::fprintf(stderr, "ordwin: %s\n", (!separator ? separator.error() : columns.error()).message().c_str());
    return ExitUsage;
  }
  // The station file must not take the place of the list it is made from.
  const std::string output = options.output ? *options.output : os::ProgramFolder() + "/" + StationFileName;
  if (!options.check_only && IsSameFile(options.source, output)) {
    std::fprintf(stderr, "ordwin: %s: is the list %s itself; write the station file to another file\n", output.c_str(),
                 options.source.c_str());
    return ExitFileProblem;
  }
  const auto made = TemporaryList("the import");
  if (!made) {
    std::fprintf(stderr, "ordwin: %s\n", made.error().message().c_str());
    return ExitFileProblem;
  }
  const std::string list = *made;
  const auto imported = ImportList(options.source, {*separator, *columns}, list);
  if (!imported) {
    ::unlink(list.c_str());
    std::fprintf(stderr, "ordwin: %s\n", imported.error().message().c_str());
    return ExitFileProblem;
  }
  std::fprintf(stderr, "ordwin: %s: %lld %s imported (line N below is row N after the header)%s\n",
               options.source.c_str(), static_cast<long long>(imported->rows), imported->rows == 1 ? "row" : "rows",
               imported->semicolons_replaced ? ("; " + std::to_string(imported->semicolons_replaced) +
                                                " \";\" in values written as \",\"").c_str()
                                             : "");
  const std::string name = options.source;
  options.source = list;
  const int status = options.check_only ? Check(options, name) : Compile(options, name);
  ::unlink(list.c_str());
  return status;
}

// Several sources named in a file (fetched first with --fetch), gathered
// into one temporary station list, which then stands in for SOURCE.
int Sources(const OrdwinOptions& options) {
  const std::string output = options.output ? *options.output : os::ProgramFolder() + "/" + StationFileName;
  CallbookSettings settings{options.source, output, options.fetch, options.sources, options.check_only,
                            options.allow_fewer, options.verbose, options.limits};
  CallbookHooks hooks;
  hooks.fetch = HttpsFetch;
  hooks.compile = [&](const std::string& list, std::string* failure) {
    OrdwinOptions compiled = options;
    compiled.source = list;
    compiled.output = output;
    return options.check_only ? Check(compiled, options.source, failure) : Compile(compiled, options.source, failure);
  };
  hooks.say = [](const std::string& line) { std::fprintf(stderr, "ordwin: %s\n", line.c_str()); };
  hooks.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  return RunCallbook(settings, hooks);
}

int Main(int argc, char** argv) {
  // A closed standard error must not cut a conversion short.
  ::signal(SIGPIPE, SIG_IGN);
  const auto options = ParseOrdwinCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "ordwin: %s\n", options.error().message().c_str());
    std::fputs(kUsage, stderr);
    return ExitUsage;
  }
  switch (options->action) {
    case OrdwinOptions::Action::Help: std::fputs(kUsage, stdout); return ExitConverted;
    case OrdwinOptions::Action::Version: std::printf("ordwin %s\n", VELMO_VERSION); return ExitConverted;
    case OrdwinOptions::Action::Compile:
      if (options->sources || options->fetch) return Sources(*options);
      if (!options->columns.empty()) return Import(*options);
      return options->check_only ? Check(*options, options->source) : Compile(*options, options->source);
    case OrdwinOptions::Action::Window: {
      std::string why;
      if (const auto* windows = DesktopWindows(&why)) {
        return RunWindow(*windows, ProgramFolderPlaces(os::ProgramFolder()), "");
      }
      if (!why.empty()) std::fprintf(stderr, "ordwin: %s\n", why.c_str());
      std::fputs(kUsage, stderr);
      return ExitUsage;
    }
    case OrdwinOptions::Action::DesktopWindow: {
      std::string why;
      if (const auto* windows = DesktopWindows(&why)) {
        const char* home = std::getenv("HOME");
        const ListPlaces places = DesktopPlaces(os::ProgramFolder(), home && *home ? home : "/");
        return RunWindow(*windows, places, "Station file: " + places.station_file);
      }
      std::fprintf(stderr, "ordwin: --desktop shows the window: %s\n",
                   !why.empty() ? why.c_str()
                   : ui::LoadWindowModule(os::ProgramFolder(), VELMO_VERSION, &why)
                       ? "it needs an X display (DISPLAY)"
                       : "the desktop windows are not installed (the package velmo-desktop)");
      return ExitUsage;
    }
  }
  return ExitUsage;
}

}  // namespace

// Exceptions stop here and become a message and ExitFileProblem; one that left main would end the
// process through std::terminate, without that status.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {  // out of memory, or a broken invariant: nothing a caller can mend
    std::fprintf(stderr, "ordwin: %s\n", error.what());
    return ExitFileProblem;
  }
}
