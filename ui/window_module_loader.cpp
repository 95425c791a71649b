/*
 * Looks for the windows module in two places, opens the first file found, and hands back its table
 * once the entry symbol and version check out. A null result with an empty reason means no file
 * was there; with text, a file was found but refused.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "ui/window_module.h"

namespace ui {

const WindowModule* LoadWindowModule(const std::string& program_folder, const std::string& version,
                                     std::string* why) {
  why->clear();
  const std::string candidates[] = {program_folder + "/" + WindowModuleFile,
                                    program_folder + "/../" + WindowModuleFolder + "/" + WindowModuleFile};
  for (const auto& path : candidates) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) continue;  // not installed there
    // Loaded once for the process's life: its windows outlive any caller.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* error = ::dlerror();
      *why = path + ": cannot be loaded: " + (error ? error : "unknown error");
      // A file that is present but unusable ends the search: the second place is not tried.
      return nullptr;
    }
    using Entry = const WindowModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, WindowModuleEntry));
    const WindowModule* windows = entry ? entry() : nullptr;
    if (!windows) {
      *why = path + ": is no velmo windows module (no " + WindowModuleEntry + ")";
      return nullptr;
    }
    // The strings must match exactly; no other field of the table is touched before this.
    if (std::strcmp(windows->version, version.c_str()) != 0) {
      *why = path + ": is of velmo " + windows->version + ", not of this " + version +
             " (install the package velmo-desktop of the same version)";
      return nullptr;
    }
    return windows;
  }
  return nullptr;
}

}  // namespace ui
