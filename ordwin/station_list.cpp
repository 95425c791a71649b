#include "ordwin/station_list.h"

#include <algorithm>
#include <cstring>

namespace ordwin {
namespace {

// The end of the field that starts at p: the next ";" or the line's end.
// Fields are short, so a plain loop beats a library call per field.
const char* FieldEnd(const char* p, const char* end) {
  while (p != end && *p != ';') ++p;
  return p;
}

}  // namespace

std::size_t FillRecordFromLine(std::string_view line, char* record) {
  // Every field is left-aligned and filled up with spaces, so start from a
  // record of spaces and copy each field's text, cut at its width. The piece
  // behind the last ";" is one more field, also when empty, so a final ";"
  // changes nothing and an empty line is one empty field.
  std::memset(record, ' ', qthfile::StationRecordSize);
  const char* p = line.data();
  const char* const end = p + line.size();
  char* slot = record;
  for (const std::size_t width : qthfile::StationFieldWidths) {
    const char* field_end = FieldEnd(p, end);
    const std::size_t length = std::min<std::size_t>(field_end - p, width);
    if (length > 0) std::memcpy(slot, p, length);
    if (field_end == end) return 0;
    slot += width;
    p = field_end + 1;
  }
  // Past the thirteenth field: count the dropped fields that hold text.
  std::size_t dropped = 0;
  for (;;) {
    const char* field_end = FieldEnd(p, end);
    if (field_end != p) ++dropped;
    if (field_end == end) return dropped;
    p = field_end + 1;
  }
}

}  // namespace ordwin
