#include "ordwin/station_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace ordwin {
namespace {

class FieldSplitter {
 public:
  // for_checks: the reserved characters looked for too (the checks need
  // them; the record alone does not).
  FieldSplitter(std::string_view line, char* record, bool for_checks)
      : line_(line), record_(record), slot_(record), for_checks_(for_checks) {
    if (record_) std::memset(record_, ' ', qthfile::StationRecordSize);
  }

  LineFields Run() {
    // The piece behind the last ";" is one more field, also when empty, so
    // a final ";" changes nothing and an empty line is one empty field.
    // Every field is left-aligned and filled up with spaces: the record
    // starts as spaces, and each field's text is copied, cut at its width.
    // Fields are short: a plain loop beats a library call per field.
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    for (std::size_t i = 0;; ++i) {
      while (i < size && data[i] != ';') ++i;
      FieldEndsAt(i);
      if (i >= size) break;
    }
    // Rare, and looked for field by field only in a line that holds one.
    const auto holds = [&](char c) { return std::memchr(data, c, size) != nullptr; };
    fields_.reserved = for_checks_ && size > 0 && (holds('|') || holds('~') || holds('{'));
    return fields_;
  }

 private:
  void FieldEndsAt(std::size_t end) {
    const std::size_t length = end - start_;
    if (fields_.count < fields_.at.size()) {
      fields_.at[fields_.count] = std::string_view(line_.data() + start_, length);
      if (record_) {
        const std::size_t width = qthfile::StationFieldWidths[fields_.count];
        if (length > 0) std::memcpy(slot_, line_.data() + start_, std::min(length, width));
        slot_ += width;
      }
    } else if (length > 0) {
      ++fields_.dropped;
    }
    ++fields_.count;
    start_ = end + 1;
  }

  std::string_view line_;
  char* record_;
  char* slot_;
  bool for_checks_;
  std::size_t start_ = 0;
  LineFields fields_;
};

LineFields Split(std::string_view line, char* record, bool for_checks) {
  return FieldSplitter(line, record, for_checks).Run();
}

}  // namespace

LineFields SplitFields(std::string_view line) { return Split(line, nullptr, true); }

LineFields FillRecordAndSplit(std::string_view line, char* record) { return Split(line, record, true); }

std::size_t FillRecordFromLine(std::string_view line, char* record) { return Split(line, record, false).dropped; }

}  // namespace ordwin
