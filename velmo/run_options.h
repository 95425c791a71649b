// What velmo takes from its command line and environment, read in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/message_parts.h"
#include "base/environment.h"
#include "base/result.h"

namespace velmo {

inline constexpr int DefaultStartDelayMs = 10000;
inline constexpr int DefaultResendDelayMs = 5000;
// The longest delay velmo takes: a day.
inline constexpr int MaxDelayMs = 24 * 60 * 60 * 1000;

// A delay in whole milliseconds, 0 to MaxDelayMs; `name` is the setting, for the error.
base::Result<int> ParseDelayMs(std::string_view name, std::string_view text);
// The delay in the environment variable `name`, or fallback when it is unset.
base::Result<int> DelayFromEnvironment(const base::Environment& environment, const char* name, int fallback);

// How an answer's text goes on the air (aprs::AirText): UTF-8, what APRS
// clients show, by default. The station's files stay windows-1252 either way.
using AirText = aprs::AirText;
// VELMO_AIR_TEXT: "utf-8" (or unset), "windows-1252", "iso-8859-1" or
// "ascii", either case; the error names the variable and its value.
base::Result<AirText> AirTextFromEnvironment(const base::Environment& environment);
// VELMO_PART_CHARS: the most characters of one message the asker's screen
// shows, aprs::MinMessageTextChars to aprs::MaxMessageTextChars (unset: the
// most); a longer answer goes in parts of this length.
base::Result<std::size_t> PartCharsFromEnvironment(const base::Environment& environment);

// The key: the arguments joined by single spaces, untrimmed, in windows-1252.
std::string KeyFromArguments(const std::vector<std::string>& arguments);

// Everything a velmo run is told. The engine's address is read by the link
// library when it connects; here it is only checked, so that a wrong one
// stops velmo before the run starts.
struct VelmoOptions {
  // Print: the answer shown as it would go on the air, nothing sent.
  enum class Action { Run, Help, Version, Print };
  Action action = Action::Run;
  std::string key;  // windows-1252
  int start_delay_ms = DefaultStartDelayMs;
  int resend_delay_ms = DefaultResendDelayMs;
  // Journal: the terminal's, under velmod's service: the list is velmod's
  // to tell (its lines in the journal name their program), so none of it
  // goes to standard output, and every message is labelled "velmo:".
  enum class FrontEndChoice { Automatic, Window, Terminal, Journal };
  FrontEndChoice front_end = FrontEndChoice::Automatic;  // VELMO_UI
  // VELMO_STATION_CALL: the call sign the question was asked of (velmod sets
  // it); velmo answers only when the settings' call sign is this one.
  std::string station_call_sign;
  AirText air_text = AirText::Utf8;  // VELMO_AIR_TEXT
  // VELMO_ANSWER_FORM=short: a question for the long form gets the short
  // one, so that no postal address goes on the air.
  bool short_form_only = false;
  // VELMO_MESSAGE_NUMBER (velmod hands it over, counting per asker): the
  // first part's message number, 1 to 99; unset, velmo draws it.
  std::optional<int> message_number;
  // VELMO_REPLY_ACK: the question's message number when it came in the
  // reply-ack form; every part of the answer carries it back.
  std::string reply_ack;
  // --print only: the asker (--to CALL) and the form asked for (--long).
  std::string print_to = "N0CALL";
  bool print_long = false;
  std::size_t part_chars = aprs::MaxMessageTextChars;  // VELMO_PART_CHARS
};

// arguments: argv without the program name, read with getopt_long: the
// options ("-h", "--help", "--version", "--print", "--long", "--to CALL" or
// "--to=CALL") before or after the key's words, and "--" ends them, so that
// a key that begins with "-" is a key (velmod passes keys heard on the air
// that way). "--print" shows the answer instead of sending it; "--long"
// and "--to" go with it. The error names the variable or option and its
// value, an unknown option as it was given.
base::Result<VelmoOptions> ParseVelmoOptions(const std::vector<std::string>& arguments,
                                             const base::Environment& environment);

}  // namespace velmo
