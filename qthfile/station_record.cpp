/*
 * Fills station records, either by copying all their bytes or by fitting text to one fixed-width
 * field.
 */
#include "qthfile/station_record.h"

#include <algorithm>

namespace qthfile {

StationRecord::StationRecord(StationRecordBytes bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

void StationRecord::set_field(int k, std::string_view text) {
  FitField(std::span<char>(bytes_.data() + StationFieldOffset(k), StationFieldWidth(k)), text);
}

void FitField(std::span<char> slot, std::string_view text) {
  const std::size_t kept = std::min(text.size(), slot.size());
  std::copy_n(text.data(), kept, slot.data());
  // In a slot of 4, "12345" becomes "1234", and "7" is followed by three spaces, so no old bytes
  // remain.
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(kept), slot.end(), ' ');
}

}  // namespace qthfile
