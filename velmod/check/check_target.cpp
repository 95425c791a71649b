/*
 * Settles which station is checked and gathers the folder, user, group and environment it would
 * run with. ChooseCheckTarget weighs a named unit, the installed unit and the current folder;
 * ServiceTarget builds the service's case from its files. It applies the unit, then its drop-ins,
 * to one ServiceUnit, and lays EnvironmentFile= values over the Environment= ones, so the order of
 * these steps decides which value wins. A file that cannot be read becomes a failed line in the
 * target, and the reading goes on with the rest.
 */
#include "velmod/check/check_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "base/regular_file.h"
#include "base/sanitized.h"
#include "os/run_as.h"
#include "velmod/check/environment_file.h"

namespace velmod_runtime {
namespace {

// 1 << 20 is 1,048,576 bytes. The size is tested after each chunk is appended, so a file of
// exactly that length passes, and a longer one is refused with at most one 8192-byte buffer read
// past the limit.
constexpr std::size_t kMostBytes = 1 << 20;
constexpr char kUnitName[] = "velmod.service";

// The whole of a file (a link followed, as systemd follows it); nullopt
// when there is none.
base::Result<std::optional<std::string>> ReadFollowing(const std::string& path) {
  // Callers must tell three results apart: an error (the file could not be read), an empty
  // optional (no such file) and a string, which is itself empty for an empty file.
  auto fd = base::OpenRegularFileIfPresent(path, O_RDONLY);
  if (!fd) return fd.error();
  if (!*fd) return std::optional<std::string>();
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t n = ::read((*fd)->get(), buffer.data(), buffer.size());
    if (n < 0) return base::Error::FromErrno(path, "cannot read", errno);
    if (n == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    if (text.size() > kMostBytes) return base::Error(path + ": larger than 1 MiB: no settings file is that long");
  }
  return std::optional<std::string>(std::move(text));
}

bool IsStationFolder(const std::string& folder) {
  std::error_code ignored;
  return std::filesystem::is_directory(folder + "/rcommand", ignored);
}

// Links and ".." are resolved so that two spellings of one folder compare equal. weakly_canonical
// accepts a path whose last parts do not exist; if it fails it gives an empty path, and the text
// is then compared as it was given.
std::string SameFolder(const std::string& path) {
  std::error_code ignored;
  const auto real = std::filesystem::weakly_canonical(path, ignored);
  return real.empty() ? path : real.string();
}

// The drop-ins of the unit named `name`, each path once, in the order systemd applies them.
std::vector<std::string> DropIns(const std::string& name, const std::vector<std::string>& folders) {
  // The map's keys sort the drop-ins by file name whatever folder they are in, and try_emplace
  // keeps the first path seen for a name. With 10-a.conf in both /etc and /run and 05-b.conf only
  // in /run, the result is 05-b.conf from /run, then 10-a.conf from /etc.
  std::map<std::string, std::string> by_name;
  for (const auto& folder : folders) {
    std::error_code error;
    // A folder without this .d directory sets error and gives an end iterator, so the loop body is
    // skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/" + name + ".d", error)) {
      const std::string file = entry.path().filename().string();
      if (file.ends_with(".conf")) by_name.try_emplace(file, entry.path().string());
    }
  }
  std::vector<std::string> paths;
  for (const auto& [file, path] : by_name) paths.push_back(path);
  return paths;
}

// Each EnvironmentFile= read as systemd reads it, over the unit's own.
void ReadEnvironmentFiles(const ServiceUnit& unit, CheckTarget& target) {
  for (const auto& file : unit.environment_files) {
    const auto text = ReadFollowing(file.path);
    if (!text) {
      // systemd reads it as root, before the service becomes its user.
      target.lines.push_back({false, text.error().message() + (::geteuid() == 0
                                                                   ? ": the service does not start without it"
                                                                   : ": systemd reads it as root: sudo velmod --check")});
      continue;
    }
    if (!*text) {
      if (file.may_be_missing) {
        target.lines.push_back({true, file.path + ": none; every setting has its default"});
      } else {
        target.lines.push_back({false, file.path + ": missing, and the unit needs it: the service does not start"});
      }
      continue;
    }
    const auto parsed = ParseEnvironmentFile(**text);
    for (std::size_t i = 0; i < parsed.ignored.size(); ++i) {
      target.lines.push_back({false, file.path + " line " + std::to_string(parsed.ignored[i].line) + ": " +
                                         base::Sanitized(parsed.why_ignored[i]) + ": systemd ignores the line"});
    }
    for (const auto& assignment : parsed.assignments) {
      target.environment[assignment.name] = assignment.value;
      target.origin[assignment.name] = file.path + " line " + std::to_string(assignment.line);
    }
    target.lines.push_back({true, file.path + ": read as systemd reads it (" +
                                      std::to_string(parsed.assignments.size()) + " set)"});
  }
}

}  // namespace

const std::vector<std::string>& UnitFolders() {
  static const std::vector<std::string> folders = {"/etc/systemd/system", "/run/systemd/system",
                                                   "/usr/lib/systemd/system", "/lib/systemd/system"};
  return folders;
}

std::optional<std::string> InstalledUnit() {
  for (const auto& folder : UnitFolders()) {
    const std::string path = folder + "/" + kUnitName;
    std::error_code ignored;
    // symlink_status looks at the link itself, so a unit that is a dangling link still counts as
    // installed and hides one in a later folder.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return path;
  }
  return std::nullopt;
}

CheckTarget ServiceTarget(const std::string& path, const std::vector<std::string>& dropin_folders) {
  CheckTarget target;
  std::error_code ignored;
  // canonical gives an empty path when it cannot resolve the file, so a missing unit is not taken
  // for a masked one; it is reported as missing by the loop below.
  if (std::filesystem::canonical(path, ignored) == "/dev/null") {
    // Nothing of it to check: the station is no service's.
    target.lines.push_back({false, path + " is masked (a link to /dev/null): the service cannot start; systemctl unmask velmod"});
    return target;
  }
  target.service = true;
  ServiceUnit unit;
  std::vector<std::string> problems;
  const std::string name = std::filesystem::path(path).filename().string();
  std::vector<std::string> files{path};
  for (const auto& dropin : DropIns(name, dropin_folders)) files.push_back(dropin);
  for (const auto& file : files) {
    const auto text = ReadFollowing(file);
    if (!text || !*text) {
      target.lines.push_back({false, (text ? file + ": missing" : text.error().message())});
      continue;
    }
    ApplyUnitText(unit, **text, file, problems);
  }
  for (const auto& problem : problems) target.lines.push_back({false, base::Sanitized(problem)});
  target.folder = unit.working_directory.empty() ? "/" : unit.working_directory;
  target.user = unit.user;
  target.group = unit.group;
  for (const auto& assignment : unit.environment) {
    // ApplyUnitText stores only words that hold a "=", so one is found here. The first one splits:
    // A=b=c gives the name A and the value b=c.
    const auto equals = assignment.find('=');
    target.environment[assignment.substr(0, equals)] = assignment.substr(equals + 1);
    target.origin[assignment.substr(0, equals)] = path + " (Environment=)";
  }
  ReadEnvironmentFiles(unit, target);
  std::string dropins;
  for (std::size_t i = 1; i < files.size(); ++i) dropins += (i == 1 ? ", with " : ", ") + files[i];
  // This line heads the report but needs the folder and the user, known only once the unit and its
  // drop-ins are read; hence the insertion at the front.
  target.lines.insert(target.lines.begin(),
                      {true, "the service's station, as " + path + dropins + " runs it: the station folder " +
                                 target.folder + ", as user " + (target.user.empty() ? "root" : target.user)});
  return target;
}

CheckTarget ChooseCheckTarget(const std::optional<std::string>& unit, const std::string& here,
                              const std::vector<std::string>& caller_environment) {
  if (unit) return ServiceTarget(*unit, {std::filesystem::path(*unit).parent_path().string()});
  const auto installed = InstalledUnit();
  auto service = installed ? std::optional<CheckTarget>(ServiceTarget(*installed, UnitFolders())) : std::nullopt;
  const bool service_folder_here = service && SameFolder(service->folder) == SameFolder(here);
  if (IsStationFolder(here) && !service_folder_here) {
    // A station folder of one's own: as the user who runs the check, with
    // the settings of its environment.
    CheckTarget own;
    // folder, user and group stay empty, which stands for the folder here and the user running the
    // check.
    own.lines.push_back({true, "the station folder here (" + here + "), as user " + os::CurrentUserName() +
                                   ", with the settings of the environment"});
    for (const auto& assignment : caller_environment) {
      const auto equals = assignment.find('=');
      // Without the npos test, equals + 1 would wrap to 0 and an entry with no "=" would get its
      // own name as its value.
      own.environment[assignment.substr(0, equals)] = equals == std::string::npos ? "" : assignment.substr(equals + 1);
      own.origin[assignment.substr(0, equals)] = "the environment";
    }
    return own;
  }
  // Reached when the folder here is no station folder, or is the service's own. A masked unit
  // comes out here too, with its one failed line.
  if (service) return *service;
  CheckTarget none;
  none.lines.push_back({false, "no station folder here (" + here + " holds no rcommand/) and no velmod.service "
                               "installed: run velmod --check in the station folder"});
  return none;
}

}  // namespace velmod_runtime
