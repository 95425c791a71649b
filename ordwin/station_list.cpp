#include "ordwin/station_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ordwin {
namespace {

// Eight bytes of a line at a time: 0x80 in each byte of the word that is
// c, exactly (no carry crosses from one byte into the next), with the
// line's first byte in the word's lowest.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

std::uint64_t BytesThatAre(std::uint64_t word, unsigned char c) {
  const std::uint64_t v = word ^ (kOnes * c);
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

std::uint64_t Word(const char* at, std::size_t available) {
  std::uint64_t word = 0;
  if (available >= 8) {
    std::memcpy(&word, at, 8);
  } else {
    std::memcpy(&word, at, available);
  }
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Splits line into *fields (reused from line to line: nothing copied but
// what changes) and, when record is given, fills the record in the same
// pass. for_checks: the reserved characters looked for too (the checks need
// them; the record alone does not).
void Split(std::string_view line, char* record, bool for_checks, LineFields* fields) {
  // The piece behind the last ";" is one more field, also when empty, so a
  // final ";" changes nothing and an empty line is one empty field. Every
  // field is left-aligned and filled up with spaces: the record starts as
  // spaces, and each field's text is copied, cut at its width. Fields are
  // short: a word at a time beats a library call per field.
  if (record) std::memset(record, ' ', qthfile::StationRecordSize);
  const char* const data = line.data();
  const std::size_t size = line.size();
  std::size_t count = 0, dropped = 0, start = 0;
  char* slot = record;
  const auto field_ends_at = [&](std::size_t end) {
    const std::size_t length = end - start;
    if (count < fields->at.size()) {
      fields->at[count] = std::string_view(data + start, length);
      if (record) {
        const std::size_t width = qthfile::StationFieldWidths[count];
        if (length > 0) std::memcpy(slot, data + start, std::min(length, width));
        slot += width;
      }
    } else if (length > 0) {
      ++dropped;
    }
    ++count;
    start = end + 1;
  };
  // The characters APRS reserves are rare: noted in the same pass, and
  // looked for field by field only in a line that holds one.
  std::uint64_t reserved = 0;
  for (std::size_t at = 0; at < size; at += 8) {
    const std::uint64_t word = Word(data + at, size - at);
    // Bytes past the line's end are 0: never a ";".
    for (std::uint64_t ends = BytesThatAre(word, ';'); ends != 0; ends &= ends - 1) {
      field_ends_at(at + static_cast<std::size_t>(std::countr_zero(ends)) / 8);
    }
    if (for_checks) reserved |= BytesThatAre(word, '|') | BytesThatAre(word, '~') | BytesThatAre(word, '{');
  }
  field_ends_at(size);
  for (std::size_t k = count; k < fields->at.size(); ++k) fields->at[k] = {};
  fields->count = count;
  fields->dropped = dropped;
  fields->reserved = reserved != 0;
}

}  // namespace

LineFields SplitFields(std::string_view line) {
  LineFields fields;
  Split(line, nullptr, true, &fields);
  return fields;
}

void FillRecordAndSplit(std::string_view line, char* record, LineFields* fields) { Split(line, record, true, fields); }

void FillRecord(std::string_view line, char* record, LineFields* fields) { Split(line, record, false, fields); }

std::size_t FillRecordFromLine(std::string_view line, char* record) {
  LineFields fields;
  Split(line, record, false, &fields);
  return fields.dropped;
}

}  // namespace ordwin
