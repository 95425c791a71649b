// Tells when a file has changed since it was last looked at: its inode,
// size, modification and change times. For the settings file, which an
// operator may edit while velmod runs.
#pragma once

#include <sys/stat.h>

#include <string>

namespace velmod_runtime {

class FileWatch {
 public:
  explicit FileWatch(std::string path);
  // Whether the file looks different from the last call (or from the
  // construction); a file that vanished or came back counts as changed.
  bool Changed();

 private:
  struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const Signature& other) const;
  };
  Signature Read() const;

  std::string path_;
  Signature last_;
};

}  // namespace velmod_runtime
