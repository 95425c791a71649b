// The station file's record: 13 fixed-width 8-bit text fields, 246 bytes.
//
// Text inside this program is kept as windows-1252 bytes, the same bytes the
// file holds, so a record is simply its 246 bytes and a field is a view into
// them. Conversion to and from UTF-8 happens only at the program's edges.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace qthfile {

inline constexpr std::size_t StationRecordSize = 246;
inline constexpr int StationFieldCount = 13;

// The fields by what they hold; the numbers are the field numbers 1 to 13,
// the order of the ";"-separated fields of a station list line. The lookup
// answers with Name, Address, Postcode, Town and CallSign (the key); the
// fields named Extra are written by ordwin and read back, with no meaning of
// their own to either program.
enum class StationField : int {
  Name = 1, Extra2, Address, Extra4, Postcode, Town, Extra7,
  Extra8, Extra9, Extra10, CallSign, Extra12, Extra13,
};

inline constexpr std::array<std::size_t, StationFieldCount> StationFieldWidths{
    35, 35, 35, 20, 4, 20, 20, 35, 4, 20, 7, 1, 10};

constexpr std::size_t StationFieldWidth(int k) { return StationFieldWidths[k - 1]; }

constexpr std::size_t StationFieldOffset(int k) {
  std::size_t offset = 0;
  for (int i = 1; i < k; ++i) offset += StationFieldWidth(i);
  return offset;
}

static_assert(StationFieldOffset(StationFieldCount + 1) == StationRecordSize);
static_assert(StationFieldOffset(static_cast<int>(StationField::CallSign)) == 228);

using StationRecordBytes = std::span<const char, StationRecordSize>;

class StationRecord {
 public:
  // A fresh record has every field empty, i.e. all spaces.
  StationRecord() { bytes_.fill(' '); }
  explicit StationRecord(StationRecordBytes bytes);

  // The field at its full width, trailing fill spaces included.
  std::string_view field(StationField f) const { return field(static_cast<int>(f)); }
  std::string_view field(int k) const {
    return {bytes_.data() + StationFieldOffset(k), StationFieldWidth(k)};
  }

  // Fits text to the field at once: cut at the width, filled with spaces.
  void set_field(StationField f, std::string_view text) { set_field(static_cast<int>(f), text); }
  void set_field(int k, std::string_view text);

  StationRecordBytes bytes() const { return StationRecordBytes(bytes_); }

  friend bool operator==(const StationRecord&, const StationRecord&) = default;

 private:
  std::array<char, StationRecordSize> bytes_;
};

// Writes text into a field-sized slot of a record buffer by the fill rule.
void FitField(std::span<char> slot, std::string_view text);

}  // namespace qthfile
