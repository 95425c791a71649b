/*
 * Answers one request with a reply text: the log's line count when the owner asks for it,
 * otherwise the first station record whose field 11 matches the key. The count command is tested
 * first, so that path never opens the station file. A search upper-cases the key, scans the
 * records in order, closes the file and only then formats the reply.
 */
#include "server/lookup.h"

#include <cstring>

#include "server/text_file.h"
#include "stationdb/cp1252.h"

namespace server {

using stationdb::StationField;
using stationdb::StationRecord;

// The result is a view into text and lives no longer than it does. Only the space character is
// trimmed, and text of nothing but spaces gives an empty view.
std::string_view TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool IsCountCommand(std::string_view key, std::string_view owner_call, std::string_view slot1) {
  // The key is not trimmed, so "antal " with a space is searched for as a station. Only the
  // owner's call is upper-cased; slot1 is compared as it stands.
  return stationdb::LowerCp1252(key) == "antal" && stationdb::UpperCp1252(owner_call) == slot1;
}

bool WantsLongForm(std::string_view slot4) { return stationdb::LowerCp1252(slot4) == "u"; }

std::string FirstWord(std::string_view field1) {
  // Up to and including the first space of the untrimmed field; nothing when
  // the field holds no space at all.
  const auto space = field1.find(' ');
  if (space == std::string_view::npos) return {};
  // "Hans Jensen" gives "Hans", while a field that begins with a space gives an empty string.
  return std::string(TrimSpaces(field1.substr(0, space + 1)));
}

std::string LongReply(const StationRecord& record) {
  std::string reply(TrimSpaces(record.field(StationField::Field11)));
  reply += " - ";
  reply += TrimSpaces(record.field(StationField::Field1));
  reply += " - ";
  reply += TrimSpaces(record.field(StationField::Field3));
  reply += " - ";
  reply += TrimSpaces(record.field(StationField::Field5));
  reply += " ";
  reply += TrimSpaces(record.field(StationField::Field6));
  return reply;
}

std::string ShortReply(const StationRecord& record) {
  std::string reply(TrimSpaces(record.field(StationField::Field11)));
  reply += "-";
  reply += FirstWord(record.field(StationField::Field1));
  reply += "-";
  reply += TrimSpaces(record.field(StationField::Field6));
  return reply;
}

std::optional<StationRecord> FindStation(const stationdb::StationFile& file, std::string_view key_upper) {
  constexpr std::size_t offset = stationdb::StationFieldOffset(11);
  constexpr std::size_t width = stationdb::StationFieldWidth(11);
  // A key longer than the field can never equal its trimmed text.
  if (key_upper.size() > width) return std::nullopt;
  stationdb::StationRecordScanner scanner(file);
  while (const char* bytes = scanner.Next()) {
    // The stored text is trimmed but keeps its case, so it must already be in upper case to match.
    // Spaces in the key count.
    if (TrimSpaces(std::string_view(bytes + offset, width)) == key_upper) {
      return StationRecord(stationdb::StationRecordBytes(bytes, stationdb::StationRecordSize));
    }
  }
  return std::nullopt;
}

LookupOutcome sg(const LookupInput& input) {
  if (IsCountCommand(input.key, input.OwnerCall, input.slot1)) {
    return {std::string(CountReplyPrefix) + std::to_string(CountLines(input.log_path)), true};
  }
  auto file = stationdb::OpenStationFile(input.stations_path, stationdb::StationFileAccess::ReadOrCreate);
  const auto found = FindStation(file, stationdb::UpperCp1252(input.key));
  stationdb::CloseStationFile(file);
  // The text is still returned for sending; false only keeps it out of the list.
  if (!found) return {std::string(NotInTheList), false};
  return {WantsLongForm(input.slot4) ? LongReply(*found) : ShortReply(*found), true};
}

}  // namespace server
