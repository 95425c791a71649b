// APRS messages, the information field of a UI frame: ":" addressee padded
// to nine characters ":" text, optionally "{" and a message number of 1 to 5
// letters or digits, optionally followed by "}" and another 1 to 5 letters
// or digits, or by "}" alone (the reply-ack forms "{MM}AA" and "{MM}").
// Anything else after the last "{" (spaces, control characters, longer
// text) makes no number: the message is unnumbered, answered but never
// acknowledged, so nothing but a message number is ever echoed on the air.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace aprs {

inline constexpr std::size_t AddresseeWidth = 9;

struct AprsMessage {
  std::string addressee;  // trimmed
  std::string text;       // without the message number
  // The message number: what follows "{" up to a "}" (1 to 5 letters or digits).
  std::optional<std::string> number;
  // What an acknowledgement carries back: "12", or "MM}" / "MM}AA" in the
  // reply-ack forms (trailing spaces and line ends removed).
  std::string ack_id;
  bool is_ack_or_reject = false;  // "ackNN" or "rejNN": nothing to answer
  // For "ackNN" (or "ackNN}AA"): NN, the number of the message acknowledged.
  std::optional<std::string> acknowledged;
  // For "rejNN": NN, the number of the message the recipient refused.
  std::optional<std::string> rejected;
};

// nullopt when info is no APRS message.
std::optional<AprsMessage> ParseAprsMessage(std::string_view info);


// The call filled with spaces on the right to nine characters; a longer one
// is kept whole.
std::string PaddedAddressee(std::string_view call);

// ":" addressee (padded) ":" text "{" number; nothing in text is changed or escaped.
std::string FormatMessage(std::string_view addressee, std::string_view text, std::string_view number);

// ":" addressee (padded) ":ack" number.
std::string AckMessage(std::string_view addressee, std::string_view number);

}  // namespace aprs
