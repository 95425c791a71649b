// The station folder's files on this system: env::FileSystem over the
// folder's own readers (station_folder/text_file.h), atomic replacement
// (base/replacement_file.h) and descriptors.
#pragma once

#include "env/file_system.h"

namespace os {

// Has no fields, so calls share nothing through it; what stays open between calls belongs to the
// objects the Open methods return.
class PosixFileSystem : public env::FileSystem {
 public:
  // Nullopt when nothing is at path. A text longer than max_bytes is an error and is never
  // returned cut short.
  base::Result<std::optional<std::string>> Read(const std::string& path, std::size_t max_bytes) override;
  base::Result<std::vector<std::string>> FirstLines(const std::string& path, std::size_t max_lines) override;
  base::Status CheckReadable(const std::string& path) override;
  base::Result<std::string> LastLine(const std::string& path) override;
  base::Result<std::size_t> CountLines(const std::string& path) override;
  base::Status Replace(const std::string& path, std::string_view content) override;
  // Tries out whether content could be written for path, without changing the file there.
  base::Status TryReplace(const std::string& path, std::string_view content) override;
  base::Result<std::unique_ptr<env::AppendFile>> OpenAppend(const std::string& path) override;
  base::Status Rename(const std::string& from, const std::string& to) override;
  env::FileIdentity Identify(const std::string& path) override;
  base::Result<std::unique_ptr<env::ReplacementWriter>> OpenReplacement(const std::string& path) override;
  // Null, and no error, when there is no file at path.
  base::Result<std::unique_ptr<env::PartReader>> OpenParts(const std::string& path) override;
};

}  // namespace os
