/*
 * Reads the kernel's link to the running executable and drops the file name, independent of the
 * working directory.
 */
#include "os/program_path.h"

#include <filesystem>
#include <system_error>

namespace os {

std::string ProgramFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return ".";
  return exe.parent_path().string();
}

}  // namespace os
