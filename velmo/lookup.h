// The answer to a question: the owner's count command, or the search of the
// station file for the key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "qthfile/station_file.h"
#include "qthfile/station_record.h"
#include "station_folder/answer_form.h"

namespace velmo {

inline constexpr std::string_view NotInTheList = "Not in the list.";
inline constexpr std::string_view CountReplyPrefix = "Antal = ";
inline constexpr std::string_view CountCommand = "antal";

struct LookupInput {
  std::string key;             // the command line's argument text, untrimmed, windows-1252
  std::string owner_call_sign;      // settings line 3
  std::string asking_station;  // request line 1
  std::string reply_style;     // request line 4
  std::string stations_path;
  std::string log_path;
  bool short_form_only = false;  // the long form is never given (no postal address on the air)
  std::string privacy_path = "";  // the privacy list; empty: none
  // How many lines were removed from the log as too old (counted too);
  // empty: none.
  std::string log_removed_path = "";
};

struct LookupOutcome {
  std::string reply_text;
  bool shown = false;  // whether the reply becomes an entry of the front end's list
};

// The count ("Antal = N", from the request log) when the owner asks "antal";
// otherwise the station whose call sign is the key, whatever the case of
// either (FindStation), in the long or short form, or "Not in the list."
// (not shown). A call on the privacy list is answered as its entry says:
// hidden ("Not in the list.") or with its town only. A missing
// station file is created empty. An error when the station file or the log
// cannot be read: an answer of "Not in the list." would report a failure as
// success.
base::Result<LookupOutcome> FindAnswer(const LookupInput& input);

// The pieces of FindAnswer, apart for the tests and the benchmarks.
bool IsCountCommand(std::string_view key, std::string_view owner_call_sign, std::string_view asking_station);
bool WantsLongForm(std::string_view reply_style);
// Up to and including the first space of the untrimmed name field, trimmed;
// empty when the field holds no space.
std::string FirstWord(std::string_view name_field);
// "CALL - Name - Address - Postcode Town"
std::string LongReply(const qthfile::StationRecord& record);
// "CALL-FirstWord-Town"
std::string ShortReply(const qthfile::StationRecord& record);
// A call on the privacy list as "town": "CALL - Town" in the long form,
// "CALL-Town" in the short.
std::string TownReply(const qthfile::StationRecord& record, station_folder::AnswerForm form);

// The first record, in record order, whose trimmed call sign field in upper
// case equals key_upper; when none does and the key has an SSID ("N0JH-7"),
// the first record of the base call ("N0JH").
base::Result<std::optional<qthfile::StationRecord>> FindStation(const qthfile::StationFile& file,
                                                                 std::string_view key_upper);

}  // namespace velmo
