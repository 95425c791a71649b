// In which form an asker's answer goes on the air: the character set and
// the characters a message holds, as the asker's client shows them. The
// operator's file (rcommand/client-forms.txt) comes first, one line for an
// asker or a family of the ClientTable:
//
//   # WHO      TEXT        [CHARS]
//   OZ1ABC-7   ascii       24
//   xastir     utf-8
//   yaesu-*    -           40      ("-": as it would be)
//
// WHO is a family's id, or else a call pattern as rcommand/blocked.txt has
// them ("*" any run, "?" one character, SSID included); a call's line
// comes before its family's, and within each the first line that matches.
// Then the table's row for the asker's client, then the station's setting
// (VELMO_AIR_TEXT, VELMO_PART_CHARS). Each of the two is chosen on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/message_parts.h"
#include "velmod/answers/client_table.h"
#include "velmod/questions/sender_patterns.h"

namespace velmod {

// The answer's form and where it came from, as the log and the page say it.
struct ChosenForm {
  aprs::AirText text = aprs::AirText::Utf8;
  std::size_t chars = aprs::MaxMessageTextChars;
  std::string client;  // "Xastir"; empty when the client is not known
  std::string set_by;  // the operator's line that set it ("OZ1ABC-7"), or empty
  // "iso-8859-1, 67 characters a message, for Xastir"
  std::string Text() const;
  bool operator==(const ChosenForm&) const = default;
};

// The station's own setting, for an asker whose client nothing says more of.
struct StationForm {
  aprs::AirText text = aprs::AirText::Utf8;
  std::size_t chars = aprs::MaxMessageTextChars;
};

class ClientForms {
 public:
  ClientForms() = default;
  // The operator's lines; each that is wrong is said in `notes` and left out.
  static ClientForms Parse(std::string_view text, const ClientTable& table, std::vector<std::string>* notes);
  // The form for `asker`, whose client is `family` of `table` (none: not known).
  ChosenForm Choose(const aprs::CallSign& asker, std::optional<std::size_t> family, const ClientTable& table,
                    const StationForm& station) const;
  std::size_t size() const { return lines_.size(); }

 private:
  struct Line {
    std::string who;
    std::optional<std::size_t> family;  // none: a call pattern
    SenderPatterns calls;
    std::optional<aprs::AirText> text;
    std::optional<std::size_t> chars;
  };
  std::vector<Line> lines_;
};

}  // namespace velmod
