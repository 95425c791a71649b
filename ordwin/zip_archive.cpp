/*
 * Finds an entry of a zip file by the last part of its name and streams it through minizip. The
 * archive has one current entry, which DateOf and OpenEntry both move, so one entry is read at a
 * time: OpenEntry first, then Read until it returns 0 or -1. The entry_open flag in the shared
 * handle keeps these calls in order.
 */
#include "ordwin/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>

#include "base/cp1252.h"

namespace ordwin {

struct ZipArchive::Handle {
  unzFile file = nullptr;
  bool entry_open = false;
  // The entry is closed before the archive that holds it. A handle whose file was never set closes
  // nothing.
  ~Handle() {
    if (entry_open) unzCloseCurrentFile(file);
    if (file) unzClose(file);
  }
};

ZipArchive::ZipArchive(std::string path, void* file) : path_(std::move(path)), handle_(std::make_unique<Handle>()) {
  handle_->file = static_cast<unzFile>(file);
}
// Defaulted here, where Handle is a complete type, as the unique_ptr needs to delete it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

base::Result<ZipArchive> ZipArchive::Open(const std::string& path) {
  unzFile file = unzOpen64(path.c_str());
  if (!file) return base::Error(path + ": cannot open as a zip file (missing, unreadable, or not a zip file)");
  return ZipArchive(path, file);
}

namespace {

// Makes the entry whose last path part is `name` (any case) the current
// one; false when there is none.
bool GoTo(unzFile file, std::string_view name, unz_file_info64* info) {
  const std::string wanted = base::UpperCp1252(name);
  // The first match wins when several folders hold an entry of that name.
  for (int at = unzGoToFirstFile(file); at == UNZ_OK; at = unzGoToNextFile(file)) {
    char stored[512];
    if (unzGetCurrentFileInfo64(file, info, stored, sizeof stored, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string_view entry(stored);
    if (const auto slash = entry.find_last_of('/'); slash != std::string_view::npos) entry.remove_prefix(slash + 1);
    if (base::UpperCp1252(entry) == wanted) return true;
  }
  return false;
}

}  // namespace

std::string ZipArchive::DateOf(const std::string& name) {
  unz_file_info64 info{};
  // Refused while an entry is open, since the search would move the current entry away from under
  // Read.
  if (handle_->entry_open || !GoTo(handle_->file, name, &info)) return "";
  const tm_unz& d = info.tmu_date;
  char text[32];
  // Its fields are unsigned in one minizip and int in another.
  const int year = std::clamp(static_cast<int>(d.tm_year), 0, 9999);
  // The zip's month counts from 0: 0 becomes "01", 11 becomes "12".
  const int month = std::clamp(static_cast<int>(d.tm_mon), 0, 11) + 1;
  const int day = std::clamp(static_cast<int>(d.tm_mday), 0, 31);
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

base::Status ZipArchive::OpenEntry(const std::string& name) {
  if (handle_->entry_open) {
    unzCloseCurrentFile(handle_->file);
    handle_->entry_open = false;
  }
  unz_file_info64 info{};
  if (!GoTo(handle_->file, name, &info)) return base::Error(path_ + ": holds no " + name);
  if (unzOpenCurrentFile(handle_->file) != UNZ_OK) {
    return base::Error(path_ + ": " + name + ": cannot be read from the zip file (damaged, or stored in a way it cannot read)");
  }
  handle_->entry_open = true;
  return base::Ok();
}

long ZipArchive::Read(char* buffer, std::size_t size) {
  if (!handle_->entry_open) return -1;
  const int read = unzReadCurrentFile(handle_->file, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (read < 0) return -1;
  // The checksum is known only at the entry's end: a damaged entry is
  // refused there rather than taken as complete.
  if (read == 0) {
    // Cleared before the close, so that the destructor and OpenEntry do not close the entry again;
    // a further Read returns -1.
    handle_->entry_open = false;
    if (unzCloseCurrentFile(handle_->file) != UNZ_OK) return -1;
  }
  return read;
}

}  // namespace ordwin
