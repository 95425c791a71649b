/*
 * Holds the one table of operator settings and derives the rest from it: the help text, the list
 * of known names and the notes on unknown ones. A setting added to OperatorSettings therefore
 * shows up in --help and is accepted as known without a further change. The table and the list of
 * names are each built at the first call and kept, so the references handed out stay valid while
 * the program runs.
 */
#include "velmod/settings/setting_names.h"

#include <algorithm>
#include <string_view>

#include "base/edit_distance.h"
#include "base/sanitized.h"
#include "velmod/air/beacon_setting.h"
#include "velmod/air/channel_setting.h"
#include "velmod/links/link_settings.h"

namespace velmod_runtime {

const std::vector<SettingEntry>& OperatorSettings() {
  // The initialiser of a local static runs once, also when several threads make the first call
  // together.
  static const std::vector<SettingEntry> table = [] {
    // Each room's beside the code that reads them, in the rooms' order;
    // then those read in velmod_options.cpp.
    std::vector<SettingEntry> all;
    for (const auto& part : {LinkSettingEntries(), ChannelSettingEntries(), BeaconSettingEntries()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    const std::vector<SettingEntry> read_here = {
        {{"VELMO_AIR_TEXT"}, "the answer's text: utf-8 (default), windows-1252, iso-8859-1 or ascii,\n"
                             "for an asker whose client velmod does not know (as velmo reads it)"},
        {{"VELMO_PART_CHARS"}, "the characters of one message, 20 to 67 (default 67),\n"
                               "for an asker whose client velmod does not know (as velmo reads it)"},
        {{"VELMO_ANSWER_FORM"}, "as-asked (default) or short (no postal address), as velmo reads it"},
        {{"VELMOD_ANSWER_RESENDS"}, "how often a part not acknowledged goes out again, 0 to 3 (default 3)"},
        {{"VELMOD_QUEUE"}, "questions taken and not answered yet (default 50)"},
        {{"VELMOD_SENDER_LIMIT"}, "questions taken from one sender per window (default 5)"},
        {{"VELMOD_SENDER_WINDOW_S"}, "that window in seconds (default 600)"},
        {{"VELMOD_HTTP"}, "the status page: ADDRESS:PORT or off (default 127.0.0.1:8073)"},
        {{"VELMOD_LOG_DAYS"}, "the days the request log keeps, 1 to 36500 (default: for ever)"},
        {{"VELMOD_CALLBOOK_MAX_AGE_DAYS"}, "a source of the callbook older than this many days is a warning\n"
                                           "on the page, 1 to 3650 (default 60)"},
        {{"VELMOD_POSITION"}, "the station's own position for \"CALL p\": LAT,LON or a locator (default: none)"},
        {{"VELMOD_POSITIONS"}, "the stations whose last position is kept, 0 to 1000000 (default 100000)"},
        {{"VELMOD_POSITION_MAX_AGE_HOURS"}, "an older position is \"not heard for ...\", 1 to 8760 (default 24)"},
        {{"VELMOD_DISTANCE"}, "distances in km or mi (default km)"},
    };
    all.insert(all.end(), read_here.begin(), read_here.end());
    return all;
  }();
  return table;
}

std::string SettingsHelp() {
  // The column where the help texts begin, counted from the start of the line.
  constexpr std::size_t kColumn = 26;
  std::string text = "Environment:\n";
  for (const auto& entry : OperatorSettings()) {
    std::string names;
    for (const auto& name : entry.names) names += (names.empty() ? "" : ", ") + name;
    // The two spaces of indent count towards the column. VELMOD_SENDER_WINDOW_S has 22 characters:
    // 24 with the indent, and with the two spaces of gap exactly 26, so it still shares its line.
    // VELMOD_CALLBOOK_MAX_AGE_DAYS has 28 and gets a line of its own.
    std::string line = "  " + names;
    // Long names take the line to themselves, the text follows below.
    line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    // A line break within a help text is followed by the same indent, so the continuation stands
    // under the text and not under the names.
    for (const char c : entry.help) line += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    text += line + "\n";
  }
  return text;
}

const std::vector<std::string>& KnownSettingNames() {
  static const std::vector<std::string> names = [] {
    // velmo's own, for velmo run by hand or by another program.
    std::vector<std::string> all = {"AGWPE_FD", "VELMO_UI", "VELMO_STATION_CALL", "VELMO_MESSAGE_NUMBER",
                                    "VELMO_REPLY_ACK", "VELMO_START_DELAY_MS", "VELMO_RESEND_DELAY_MS"};
    for (const auto& entry : OperatorSettings()) {
      all.insert(all.end(), entry.names.begin(), entry.names.end());
      // The names in more are known but not printed, as SettingsHelp goes through names alone.
      all.insert(all.end(), entry.more.begin(), entry.more.end());
    }
    return all;
  }();
  return names;
}

std::vector<std::string> UnknownSettingNotes(const std::vector<std::string>& names) {
  std::vector<std::string> notes;
  const auto& known = KnownSettingNames();
  for (const auto& name : names) {
    // "VELMO_" does not cover "VELMOD_", whose sixth character is a D, so both are tested.
    // Variables of other programs are passed over in silence.
    const bool ours = name.starts_with("VELMOD_") || name.starts_with("VELMO_") || name.starts_with("AGWPE_");
    if (!ours || std::find(known.begin(), known.end(), name) != known.end()) continue;
    // A known name with a word added (VELMOD_KISS_DEVICE) is that name;
    // otherwise the one fewest edits away.
    auto nearest = known.end();
    for (auto at = known.begin(); at != known.end(); ++at) {
      // The underscore must follow the known name: VELMOD_POSITIONS_KEPT is taken for
      // VELMOD_POSITIONS, while VELMOD_POSITION is no candidate. Of several that fit, the longest
      // wins, being the most specific.
      if (name.starts_with(*at + "_") && (nearest == known.end() || at->size() > nearest->size())) nearest = at;
    }
    if (nearest == known.end()) {
      // The list always holds velmo's own names, so there is a smallest element to point at; on a
      // tie the one earlier in the list is named.
      nearest = std::min_element(known.begin(), known.end(), [&](const std::string& a, const std::string& b) {
        return base::EditDistance(name, a) < base::EditDistance(name, b);
      });
    }
    notes.push_back(base::Sanitized(name) + " is set, but no setting has that name: it does nothing (did you mean " +
                    *nearest + "? velmod --help lists them)");
  }
  return notes;
}

}  // namespace velmod_runtime
