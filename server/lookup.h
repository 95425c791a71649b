// The lookup `sg`: the owner's count command, or the search of the station
// file for the key, leaving the answer in ReplyText.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stationdb/station_file.h"
#include "stationdb/station_record.h"

namespace server {

inline constexpr std::string_view NotInTheList = "Not in the list.";
inline constexpr std::string_view CountReplyPrefix = "Antal = ";

struct LookupInput {
  std::string key;        // the command line's argument text, untrimmed, windows-1252
  std::string OwnerCall;  // settings line 3
  std::string slot1;      // the asking station
  std::string slot4;      // the reply style flag
  std::string stations_path;
  std::string log_path;
};

struct LookupOutcome {
  std::string ReplyText;
  bool shown = false;  // whether ReplyText becomes an entry of List1
};

// Throws stationdb::FileError when the station file or the log cannot be
// read: an answer of "Not in the list." would report a failure as success.
LookupOutcome sg(const LookupInput& input);

// The pieces of sg, apart for testing and for the benchmarks.
std::string_view TrimSpaces(std::string_view text);
bool IsCountCommand(std::string_view key, std::string_view owner_call, std::string_view slot1);
bool WantsLongForm(std::string_view slot4);
std::string FirstWord(std::string_view field1);
std::string LongReply(const stationdb::StationRecord& record);
std::string ShortReply(const stationdb::StationRecord& record);

// The first record, in record order, whose trimmed Field11 equals key_upper.
std::optional<stationdb::StationRecord> FindStation(const stationdb::StationFile& file, std::string_view key_upper);

}  // namespace server
