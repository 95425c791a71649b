// The switches of SwitchedFiles on what is written and read in parts.
#include "tests/fake_env.h"

namespace testing_support {
namespace {

// Appends through the real file, failing while the disk is full.
class SwitchedAppendFile : public env::AppendFile {
 public:
  // The switches are reached by reference and looked at on each call, so a test can flip one while
  // the file is open. The SwitchedFiles must outlive this object.
  SwitchedAppendFile(std::unique_ptr<env::AppendFile> real, SwitchedFiles& files, std::string path)
      : real_(std::move(real)), files_(files), path_(std::move(path)) {}
  base::Status Append(std::string_view bytes) override {
    // Counted before the switches are looked at, so a failed attempt counts as a write too.
    ++files_.writes;
    // Checked first, so a full disk is the error told when both switches are set.
    if (files_.no_space) return base::Error(path_ + ": cannot write: No space left on device");
    if (files_.failing == path_) return base::Error(path_ + ": cannot write: Input/output error");
    return real_->Append(bytes);
  }

 private:
  std::unique_ptr<env::AppendFile> real_;
  SwitchedFiles& files_;
  std::string path_;
};

// Writes through the real replacement, failing while the disk is full.
class SwitchedReplacement : public env::ReplacementWriter {
 public:
  SwitchedReplacement(std::unique_ptr<env::ReplacementWriter> real, SwitchedFiles& files, std::string path)
      : real_(std::move(real)), files_(files), path_(std::move(path)) {}
  base::Status Append(std::string_view bytes) override {
    // Parts are not counted here. Commit counts, so a replacement adds one write however many
    // parts it was built from.
    if (files_.no_space) return base::Error(path_ + ": cannot write: No space left on device");
    if (files_.failing == path_) return base::Error(path_ + ": cannot write: Input/output error");
    return real_->Append(bytes);
  }
  base::Status Commit() override {
    ++files_.writes;
    if (files_.no_space) return base::Error(path_ + ": cannot write: No space left on device");
    return real_->Commit();
  }

 private:
  std::unique_ptr<env::ReplacementWriter> real_;
  SwitchedFiles& files_;
  std::string path_;
};

// Reads through the real reader, looking at the switch before each part, so a file that opened
// well can still fail midway.
class SwitchedPartReader : public env::PartReader {
 public:
  SwitchedPartReader(std::unique_ptr<env::PartReader> real, SwitchedFiles& files, std::string path)
      : real_(std::move(real)), files_(files), path_(std::move(path)) {}
  base::Result<std::string> Next(std::size_t max_bytes) override {
    if (files_.reads_fail) return base::Error(path_ + ": cannot read: Input/output error");
    return real_->Next(max_bytes);
  }

 private:
  std::unique_ptr<env::PartReader> real_;
  SwitchedFiles& files_;
  std::string path_;
};

}  // namespace

// Opening succeeds even while no_space is set, as long as the real open does; the error then comes
// from the first Append.
base::Result<std::unique_ptr<env::AppendFile>> SwitchedFiles::OpenAppend(const std::string& path) {
  auto real = real_.OpenAppend(path);
  if (!real) return real.error();
  return std::unique_ptr<env::AppendFile>(std::make_unique<SwitchedAppendFile>(std::move(*real), *this, path));
}

base::Result<std::unique_ptr<env::ReplacementWriter>> SwitchedFiles::OpenReplacement(const std::string& path) {
  // Refused before the real replacement is opened, so nothing is begun on disk.
  if (no_space) return base::Error(path + ": cannot write: No space left on device");
  auto real = real_.OpenReplacement(path);
  if (!real) return real.error();
  return std::unique_ptr<env::ReplacementWriter>(std::make_unique<SwitchedReplacement>(std::move(*real), *this, path));
}

base::Result<std::unique_ptr<env::PartReader>> SwitchedFiles::OpenParts(const std::string& path) {
  if (reads_fail || path == unreadable) return base::Error(path + ": cannot open: Permission denied");
  auto real = real_.OpenParts(path);
  // An error, or a success holding a null reader, is handed on unwrapped, so SwitchedPartReader
  // never calls Next on null.
  if (!real || !*real) return real;
  return std::unique_ptr<env::PartReader>(std::make_unique<SwitchedPartReader>(std::move(*real), *this, path));
}

}  // namespace testing_support
