/*
 * Reads the command line and then the environment into one VelmoOptions, stopping at the first bad
 * value with an error. ParseVelmoOptions takes the command line first, so help and version return
 * before a variable is looked at. The readers ahead of it handle single settings and supply the
 * defaults for unset variables, while ReadAnswerSettings gathers those that concern the answer and
 * writes them straight into the options.
 */
#include "velmo/run_options.h"

#include <cctype>

#include "aprs/call_sign.h"
#include "base/command_line.h"
#include "base/cp1252.h"
#include "base/whole_number.h"
#include "engine/engine_address.h"
#include "velmo/reply_message.h"

namespace velmo {

base::Result<int> ParseDelayMs(std::string_view name, std::string_view text) {
  const auto delay = base::ParseWholeNumber(name, text, 0, MaxDelayMs, "ms");
  if (!delay) return delay.error();
  // The cast cannot overflow: the largest delay, 86,400,000, fits a 32-bit int.
  return static_cast<int>(*delay);
}

base::Result<int> DelayFromEnvironment(const base::Environment& environment, const char* name, int fallback) {
  const char* text = environment(name);
  // Only an unset variable gives the fallback; one set to nothing is handed to the parser.
  if (!text) return fallback;
  return ParseDelayMs(name, text);
}

base::Result<AirText> AirTextFromEnvironment(const base::Environment& environment) {
  const char* value = environment("VELMO_AIR_TEXT");
  if (!value) return AirText::Utf8;
  if (const auto named = aprs::AirTextNamed(value)) return *named;
  return base::Error(std::string("VELMO_AIR_TEXT=\"") + value +
                     "\" is none of utf-8, windows-1252, iso-8859-1 and ascii");
}

base::Result<std::size_t> PartCharsFromEnvironment(const base::Environment& environment) {
  const char* value = environment("VELMO_PART_CHARS");
  // Here a variable set to nothing counts as unset, unlike in the delays.
  if (!value || !*value) return aprs::MaxMessageTextChars;
  const auto chars = base::ParseWholeNumber("VELMO_PART_CHARS", value, aprs::MinMessageTextChars,
                                            aprs::MaxMessageTextChars, "characters");
  if (!chars) return chars.error();
  return static_cast<std::size_t>(*chars);
}

base::Result<bool> ShortFormOnlyFromEnvironment(const base::Environment& environment) {
  const char* form = environment("VELMO_ANSWER_FORM");
  if (!form || !*form) return false;
  // Folded for the comparison only; the error shows the value as it was written.
  const std::string lower = base::LowerCp1252(form);
  if (lower != "short" && lower != "as-asked") {
    return base::Error(std::string("VELMO_ANSWER_FORM=\"") + form + "\" is neither short nor as-asked");
  }
  return lower == "short";
}

namespace {

// What a program that starts velmo hands over of the question and its
// answer: the answer form, the first message number and the question's
// reply-ack number.
base::Status ReadAnswerSettings(const base::Environment& environment, VelmoOptions& options) {
  const auto short_only = ShortFormOnlyFromEnvironment(environment);
  if (!short_only) return short_only.error();
  options.short_form_only = *short_only;
  if (const char* number = environment("VELMO_MESSAGE_NUMBER"); number) {
    const auto parsed = base::ParseWholeNumber("VELMO_MESSAGE_NUMBER", number, MessageNumberMin,
                                               HandedMessageNumberMax);
    if (!parsed) return parsed.error();
    options.message_number = static_cast<int>(*parsed);
  }
  if (const char* ack = environment("VELMO_REPLY_ACK"); ack && *ack) {
    const std::string_view text(ack);
    bool valid = text.size() <= 5;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, for which it is
    // undefined. "A12" passes; "A-1" fails on the dash, and six digits have already failed on
    // length.
    for (const char c : text) valid = valid && std::isalnum(static_cast<unsigned char>(c));
    if (!valid) {
      return base::Error(std::string("VELMO_REPLY_ACK=\"") + ack + "\" is no message number (1 to 5 letters or digits)");
    }
    options.reply_ack = ack;
  }
  return base::Ok();
}

}  // namespace

std::string KeyFromArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The words "N0JH" and "7" give "N0JH 7"; a space inside a word is kept as it is.
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return base::ExternalTextToCp1252(joined);
}

base::Result<VelmoOptions> ParseVelmoOptions(const std::vector<std::string>& arguments,
                                             const base::Environment& environment) {
  VelmoOptions options;
  // The table below carries no numbers of its own, so these names must stay in its order:
  // given.option is cast straight to them.
  enum Option { kHelp, kVersion, kPrint, kLong, kTo };
  const auto line = base::ReadCommandLine(
      arguments, {{"help", 'h', nullptr}, {"version", 0, nullptr}, {"print", 0, nullptr}, {"long", 0, nullptr},
                  {"to", 0, "a call sign"}});
  if (!line) return line.error();
  bool print_only = false;
  for (const auto& given : line->options) {
    switch (static_cast<Option>(given.option)) {
      // Help and version win as soon as they are met, so the values of options after them and a
      // bad environment are not checked; a line that ReadCommandLine refuses still fails first.
      case kHelp: options.action = VelmoOptions::Action::Help; return options;
      case kVersion: options.action = VelmoOptions::Action::Version; return options;
      case kPrint: options.action = VelmoOptions::Action::Print; break;
      case kLong: options.print_long = print_only = true; break;
      case kTo: {
        const auto call = aprs::NormalizeCallSign(given.value);
        if (!call) return base::Error("--to \"" + given.value + "\" is not a call sign");
        options.print_to = *call;
        print_only = true;
        break;
      }
    }
  }
  // Checked after the loop so that "--long --print" is as good as "--print --long".
  if (print_only && options.action != VelmoOptions::Action::Print) return base::Error("--long and --to go with --print");
  const auto start = DelayFromEnvironment(environment, "VELMO_START_DELAY_MS", DefaultStartDelayMs);
  if (!start) return start.error();
  const auto resend = DelayFromEnvironment(environment, "VELMO_RESEND_DELAY_MS", DefaultResendDelayMs);
  if (!resend) return resend.error();
  options.start_delay_ms = *start;
  options.resend_delay_ms = *resend;
  const char* ui = environment("VELMO_UI");
  // A string cannot be built from a null pointer, so unset becomes empty, which leaves the choice
  // Automatic. The names are matched in lower case only: "Window" is an error.
  const std::string forced = ui ? ui : "";
  if (forced == "window") {
    options.front_end = VelmoOptions::FrontEndChoice::Window;
  } else if (forced == "terminal") {
    options.front_end = VelmoOptions::FrontEndChoice::Terminal;
  } else if (forced == "journal") {
    options.front_end = VelmoOptions::FrontEndChoice::Journal;
  } else if (!forced.empty()) {
    return base::Error("VELMO_UI=\"" + forced + "\" is neither window, terminal nor journal");
  }
  if (const auto address = engine::EngineAddressFromEnvironment(environment); !address) return address.error();
  // A stream handed over that is no stream would fail only at the
  // registration, after the start delay: it is checked with the rest.
  if (const char* handed = environment("AGWPE_FD"); handed && *handed) {
    if (const auto fd = engine::ParseHandedDescriptor(handed); !fd) return fd.error();
  }
  if (const char* asked_of = environment("VELMO_STATION_CALL"); asked_of && *asked_of) {
    const auto call_sign = aprs::NormalizeCallSign(asked_of);
    if (!call_sign) return base::Error(std::string("VELMO_STATION_CALL=\"") + asked_of + "\" is not a call sign");
    // Kept in normalized form because QuestionRun compares it with the settings' call sign
    // normalized the same way.
    options.station_call_sign = *call_sign;
  }
  const auto air_text = AirTextFromEnvironment(environment);
  if (!air_text) return air_text.error();
  options.air_text = *air_text;
  const auto part_chars = PartCharsFromEnvironment(environment);
  if (!part_chars) return part_chars.error();
  options.part_chars = *part_chars;
  // The options are filled in place; on an error the half-filled ones are dropped and the caller
  // gets the error alone.
  if (auto read = ReadAnswerSettings(environment, options); !read) return read.error();
  // The key comes from the operands, the words that are not options. It is not checked here, so an
  // empty one goes through to the lookup.
  options.key = KeyFromArguments(line->operands);
  return options;
}

}  // namespace velmo
