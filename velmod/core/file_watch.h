// Tells when a file has changed since it was last looked at: another
// file, or its size or times changed. For the settings file, which an
// operator may edit while velmod runs.
#pragma once

#include <string>

#include "env/file_system.h"

namespace velmod_runtime {

class FileWatch {
 public:
  FileWatch(env::FileSystem& files, std::string path) : files_(files), path_(std::move(path)), last_(files_.Identify(path_)) {}
  // Whether the file looks different from the last call (or from the
  // construction); a file that vanished or came back counts as changed.
  bool Changed() {
    const auto now = files_.Identify(path_);
    if (now == last_) return false;
    last_ = now;
    return true;
  }
  // The file as it is now taken as seen: a change velmod made itself.
  void Seen() { last_ = files_.Identify(path_); }

 private:
  env::FileSystem& files_;
  std::string path_;
  env::FileIdentity last_;
};

}  // namespace velmod_runtime
