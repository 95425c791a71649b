/*
 * Turns one request into its reply text, either the owner's request count or a record found in the
 * station file. FindAnswer tests for the count command first, then scans the file with
 * FindStation, picks the long or short form, and lets the privacy list hide or cut down the reply
 * before a builder writes it. The functions share no state; what they need comes in through
 * LookupInput or their arguments.
 */
#include "velmo/lookup.h"

#include <cstdint>
#include <cstring>

#include "station_folder/privacy_list.h"
#include "station_folder/request_log_retention.h"
#include "station_folder/text_file.h"
#include "base/cp1252.h"
#include "base/trim.h"

namespace velmo {

using qthfile::StationField;
using qthfile::StationRecord;
using base::Trim;

// The owner's call sign is upper-cased, the asking station is not: the owner
// must stand in upper case in the request file.
bool IsCountCommand(std::string_view key, std::string_view owner_call_sign, std::string_view asking_station) {
  // The key is folded to lower case but not trimmed: "ANTAL" is the command, while "antal " with a
  // space after it is looked up as a call sign.
  return base::LowerCp1252(key) == CountCommand && base::UpperCp1252(owner_call_sign) == asking_station;
}

bool WantsLongForm(std::string_view reply_style) { return base::LowerCp1252(reply_style) == "u"; }

std::string FirstWord(std::string_view name_field) {
  const auto space = name_field.find(' ');
  if (space == std::string_view::npos) return {};
  // "Anna Berg" has its space at 4, so five characters are cut and trimmed to "Anna"; a field that
  // begins with a space gives an empty word.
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

std::string TownReply(const StationRecord& record, station_folder::AnswerForm form) {
  std::string reply(Trim(record.field(StationField::CallSign)));
  reply += form == station_folder::AnswerForm::Long ? " - " : "-";
  reply += Trim(record.field(StationField::Town));
  return reply;
}

base::Result<std::optional<StationRecord>> FindStation(const qthfile::StationFile& file, std::string_view key_upper) {
  constexpr int call_sign = static_cast<int>(StationField::CallSign);
  constexpr std::size_t offset = qthfile::StationFieldOffset(call_sign);
  constexpr std::size_t width = qthfile::StationFieldWidth(call_sign);
  // A station asked for with an SSID that the list does not hold is found
  // by its base call: the SSID names one of its radios, not another station.
  const auto dash = key_upper.rfind('-');
  // "N0JH-7" gives "N0JH", cut at the last dash. A key without a dash, or with its only dash in
  // front, has no base call, and the empty view switches the fallback off below.
  const std::string_view base_call = dash == std::string_view::npos || dash == 0 ? std::string_view() : key_upper.substr(0, dash);
  // A key longer than the field can never equal its trimmed text.
  if (key_upper.size() > width && base_call.empty()) return std::optional<StationRecord>();
  auto scanner = qthfile::StationRecordScanner::Start(file);
  if (!scanner) return scanner.error();
  std::optional<StationRecord> base_record;
  for (;;) {
    const auto bytes = scanner->Next();
    if (!bytes) return bytes.error();
    // A null pointer marks the end of the records. The base call's record is settled on only here,
    // since an exact match could still follow it; it is empty when neither was seen.
    if (!*bytes) return base_record;
    // The field is trimmed and upper-cased here, so the caller must pass the key already in upper
    // case.
    const std::string stored = base::UpperCp1252(Trim(std::string_view(*bytes + offset, width)));
    const auto record = [&] { return StationRecord(qthfile::StationRecordBytes(*bytes, qthfile::StationRecordSize)); };
    if (stored == key_upper) return std::optional<StationRecord>(record());
    if (!base_record && !base_call.empty() && stored == base_call) base_record = record();
  }
}

base::Result<LookupOutcome> FindAnswer(const LookupInput& input) {
  if (IsCountCommand(input.key, input.owner_call_sign, input.asking_station)) {
    // Every request answered since the station began: the log's lines and
    // those removed from it as too old.
    const auto lines = station_folder::CountLines(input.log_path);
    if (!lines) return lines.error();
    std::uint64_t removed = 0;
    if (!input.log_removed_path.empty()) {
      const auto count = station_folder::RemovedLogLines(input.log_removed_path, input.log_path);
      if (!count) return count.error();
      removed = *count;
    }
    // With 120 lines in the log and 30 removed, the reply is "Antal = 150".
    return LookupOutcome{std::string(CountReplyPrefix) + std::to_string(*lines + removed), true};
  }
  auto file = qthfile::OpenStationFile(input.stations_path, qthfile::StationFileAccess::ReadOrCreate);
  if (!file) return file.error();
  const auto found = FindStation(*file, base::UpperCp1252(input.key));
  if (!found) return found.error();
  if (auto closed = qthfile::CloseStationFile(*file); !closed) return closed.error();
  if (!*found) return LookupOutcome{std::string(NotInTheList), false};
  // short_form_only beats the request's style. The form is settled before the privacy check
  // because TownReply picks its separator by it.
  const auto form = WantsLongForm(input.reply_style) && !input.short_form_only ? station_folder::AnswerForm::Long
                                                                                 : station_folder::AnswerForm::Short;
  if (!input.privacy_path.empty()) {
    // The station found decides, by its base call, whatever SSID was asked.
    const auto privacy = station_folder::PrivacyList::Read(input.privacy_path);
    if (!privacy) return privacy.error();
    const auto choice = privacy->For(Trim((*found)->field(StationField::CallSign)));
    // Same text and same shown flag as for a call that is not in the file, so the reply does not
    // tell a hidden station from an absent one.
    if (choice == station_folder::PrivacyChoice::Hide) return LookupOutcome{std::string(NotInTheList), false};
    if (choice == station_folder::PrivacyChoice::Town) return LookupOutcome{TownReply(**found, form), true};
  }
  return LookupOutcome{form == station_folder::AnswerForm::Long ? LongReply(**found) : ShortReply(**found), true};
}

}  // namespace velmo
