/*
 * Finds environment variables that look like settings of velmod but match no known name, and
 * suggests the closest one. KnownSettingNames builds the list of names once; UnknownSettingNotes
 * looks each given name up in it, then prefers a known name that the given one extends, and falls
 * back on the smallest edit distance.
 */
#include "velmod_runtime/setting_names.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "base/sanitized.h"
#include "velmod/link_id.h"

namespace velmod_runtime {
namespace {

// The edit distance of a and b (insertions, deletions, substitutions).
std::size_t Distance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough. Before round i, row[j] is the distance between the first
  // i - 1 characters of a and the first j of b; the row starts as 0, 1, 2 and so on, the cost of
  // inserting j characters.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is saved before it is overwritten, as the next column needs it as its
      // diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const std::vector<std::string>& KnownSettingNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {
        "AGWPE_HOST", "AGWPE_PORT", "AGWPE_FD",
        "VELMO_START_DELAY_MS", "VELMO_RESEND_DELAY_MS", "VELMO_AIR_TEXT", "VELMO_ANSWER_FORM", "VELMO_UI",
        "VELMO_STATION_CALL", "VELMO_MESSAGE_NUMBER", "VELMO_REPLY_ACK",
        "VELMOD_ENGINE", "VELMOD_APRSIS", "VELMOD_APRSIS_PASSCODE", "VELMOD_APRSIS_FILTER", "VELMOD_QUEUE",
        "VELMOD_SENDER_LIMIT", "VELMOD_SENDER_WINDOW_S", "VELMOD_HTTP", "VELMOD_ANSWER_RESENDS",
        "VELMOD_RADIO_FRAMES_PER_MINUTE", "VELMOD_BEACON", "VELMOD_BEACON_TEXT", "VELMOD_BEACON_MINUTES", "VELMOD_LOG_DAYS",
    };
    for (int radio = 1; radio <= velmod::MaxRadios; ++radio) {
      // The first radio has no number: VELMOD_KISS, VELMOD_KISS_BAUD and VELMOD_KISS_PORT, then
      // VELMOD_KISS2, VELMOD_KISS2_BAUD and so on.
      const std::string kiss = radio == 1 ? "VELMOD_KISS" : "VELMOD_KISS" + std::to_string(radio);
      for (const char* suffix : {"", "_BAUD", "_PORT"}) all.push_back(kiss + suffix);
    }
    return all;
  }();
  return names;
}

std::vector<std::string> UnknownSettingNotes(const std::vector<std::string>& names) {
  std::vector<std::string> notes;
  const auto& known = KnownSettingNames();
  for (const auto& name : names) {
    const bool ours = name.starts_with("VELMOD_") || name.starts_with("VELMO_") || name.starts_with("AGWPE_");
    if (!ours || std::find(known.begin(), known.end(), name) != known.end()) continue;
    // A known name with a word added (VELMOD_KISS_DEVICE) is that name;
    // otherwise the one fewest edits away.
    auto nearest = known.end();
    for (auto at = known.begin(); at != known.end(); ++at) {
      // The longest match wins: VELMOD_BEACON_TEXT_2 extends both VELMOD_BEACON and
      // VELMOD_BEACON_TEXT, and the second is suggested.
      if (name.starts_with(*at + "_") && (nearest == known.end() || at->size() > nearest->size())) nearest = at;
    }
    if (nearest == known.end()) {
      // On a tie the name earlier in the list is taken. The list is never empty, so there is
      // always a name to suggest.
      nearest = std::min_element(known.begin(), known.end(), [&](const std::string& a, const std::string& b) {
        return Distance(name, a) < Distance(name, b);
      });
    }
    notes.push_back(base::Sanitized(name) + " is set, but no setting has that name: it does nothing (did you mean " +
                    *nearest + "? velmod --help lists them)");
  }
  return notes;
}

}  // namespace velmod_runtime
