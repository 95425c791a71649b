// A zip file as a licensing authority publishes its list in one (the
// FCC's l_amat.zip, ISED's amateur list): its entries found by name and
// read as a stream, never whole into memory. Read with minizip, which
// needs nothing beyond zlib: ordwin stays small at its start.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/result.h"

namespace ordwin {

class ZipArchive {
 public:
  // The error names path and says it is no zip file it can read.
  static base::Result<ZipArchive> Open(const std::string& path);
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // The entry's date as the zip records it (YYYY-MM-DD, the day its
  // writer stored it); empty when there is no such entry.
  std::string DateOf(const std::string& name);
  // Opens the entry named `name`, whatever its case and the folders
  // before it ("EN.dat", "l_amat/en.dat"), for Read; the error names the
  // archive and the entry it does not hold.
  base::Status OpenEntry(const std::string& name);
  // Up to size bytes of the entry opened; 0 at its end, -1 when it
  // cannot be read (damaged, or a checksum that does not match at its end).
  long Read(char* buffer, std::size_t size);

 private:
  struct Handle;
  explicit ZipArchive(std::string path, void* file);
  std::string path_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace ordwin
