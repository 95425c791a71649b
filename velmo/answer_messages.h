// The answer as the APRS messages that carry it on the air: its text in
// the air's character set, without the characters APRS reserves, in parts
// that fit a radio (aprs/message_parts.h), each with its message number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/message_parts.h"
#include "velmo/reply_message.h"
#include "velmo/run_options.h"

namespace velmo {

// The answer's message numbers: the first part's, the range the next ones
// count on in (wrapping), and the question's number when it came in the
// reply-ack form, which every part carries back ("{NN}MM").
struct AnswerNumbering {
  int first = MessageNumberMin;
  int max = MessageNumberMax;
  std::string reply_ack;
};

// The answer's text as it goes on the air, from the station file's
// windows-1252.
std::string AirTextOf(std::string_view reply_text, AirText air_text);

// ":" asker padded to nine ":" part "{" number ["}" reply_ack], one per
// part, in order. An answer that fits one message is today's one message.
// part_chars: the most characters of one message the asker's screen shows.
std::vector<std::string> AnswerMessages(std::string_view asking_station, std::string_view reply_text,
                                        AirText air_text, const AnswerNumbering& numbering,
                                        std::size_t part_chars = aprs::MaxMessageTextChars);

}  // namespace velmo
