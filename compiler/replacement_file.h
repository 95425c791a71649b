// A new file that takes the place of target only when Commit succeeds.
//
// It is created unnamed in the target's folder (O_TMPFILE) where the file
// system allows, so a run killed halfway leaves nothing behind; elsewhere
// under a hidden temporary name that is removed on failure. Commit gives it
// a name, closes it and renames it over the target in one step.
#pragma once

#include <string>

#include "stationdb/station_file.h"

namespace compiler {

class ReplacementFile {
 public:
  // Throws stationdb::FileError when the target's folder cannot be written.
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();  // discards the new file unless committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  stationdb::StationFile& file() { return file_; }
  // Empties the new file, to start its content again.
  void Restart();
  void Commit();

 private:
  std::string target_;
  std::string folder_;
  std::string temp_name_;  // empty while the file has no name
  stationdb::StationFile file_;
  bool committed_ = false;
};

}  // namespace compiler
