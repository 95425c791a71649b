#include "velmo/lookup.h"

#include <cstring>

#include "station/text_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/trim.h"

namespace velmo {

using stationdb::StationField;
using stationdb::StationRecord;
using stationdb::Trim;

// The owner's call sign is upper-cased, the asking station is not: the owner
// must stand in upper case in the request file.
bool IsCountCommand(std::string_view key, std::string_view owner_call, std::string_view asking_station) {
  return stationdb::LowerCp1252(key) == CountCommand && stationdb::UpperCp1252(owner_call) == asking_station;
}

bool WantsLongForm(std::string_view reply_style) { return stationdb::LowerCp1252(reply_style) == "u"; }

std::string FirstWord(std::string_view name_field) {
  const auto space = name_field.find(' ');
  if (space == std::string_view::npos) return {};
  return std::string(Trim(name_field.substr(0, space + 1)));
}

std::string LongReply(const StationRecord& record) {
  std::string reply(Trim(record.field(StationField::CallSign)));
  reply += " - ";
  reply += Trim(record.field(StationField::Name));
  reply += " - ";
  reply += Trim(record.field(StationField::Address));
  reply += " - ";
  reply += Trim(record.field(StationField::Postcode));
  reply += " ";
  reply += Trim(record.field(StationField::Town));
  return reply;
}

std::string ShortReply(const StationRecord& record) {
  std::string reply(Trim(record.field(StationField::CallSign)));
  reply += "-";
  reply += FirstWord(record.field(StationField::Name));
  reply += "-";
  reply += Trim(record.field(StationField::Town));
  return reply;
}

std::optional<StationRecord> FindStation(const stationdb::StationFile& file, std::string_view key_upper) {
  constexpr int call_sign = static_cast<int>(StationField::CallSign);
  constexpr std::size_t offset = stationdb::StationFieldOffset(call_sign);
  constexpr std::size_t width = stationdb::StationFieldWidth(call_sign);
  // A key longer than the field can never equal its trimmed text.
  if (key_upper.size() > width) return std::nullopt;
  stationdb::StationRecordScanner scanner(file);
  while (const char* bytes = scanner.Next()) {
    if (Trim(std::string_view(bytes + offset, width)) == key_upper) {
      return StationRecord(stationdb::StationRecordBytes(bytes, stationdb::StationRecordSize));
    }
  }
  return std::nullopt;
}

LookupOutcome FindAnswer(const LookupInput& input) {
  if (IsCountCommand(input.key, input.owner_call, input.asking_station)) {
    return {std::string(CountReplyPrefix) + std::to_string(station::CountLines(input.log_path)), true};
  }
  auto file = stationdb::OpenStationFile(input.stations_path, stationdb::StationFileAccess::ReadOrCreate);
  const auto found = FindStation(file, stationdb::UpperCp1252(input.key));
  stationdb::CloseStationFile(file);
  if (!found) return {std::string(NotInTheList), false};
  return {WantsLongForm(input.reply_style) ? LongReply(*found) : ShortReply(*found), true};
}

}  // namespace velmo
