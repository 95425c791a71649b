// APRS messages: ":" addressee (nine characters) ":" text, optionally "{"
// and a message number of 1 to 5 letters or digits, optionally followed by
// "}" and more (the reply-ack form).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace listener {

struct AprsMessage {
  std::string addressee;  // trimmed
  std::string text;       // without the message number
  std::optional<std::string> number;
  bool is_ack_or_reject = false;  // "ackNN" or "rejNN": nothing to answer
};

std::optional<AprsMessage> ParseAprsMessage(std::string_view info);

// ":" SENDER padded to nine ":ack" NUMBER
std::string AckMessage(std::string_view sender, std::string_view number);

// The key (first word) and the reply style (second word "u" or "U") of a question.
struct Question {
  std::string key;
  bool long_form = false;
};
Question ParseQuestion(std::string_view text);

}  // namespace listener
