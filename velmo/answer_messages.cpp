/*
 * Turns a reply into numbered APRS messages: the text is converted to the air's character set,
 * stripped of reserved characters, split into parts, and each part is formatted with its own id.
 */
#include "velmo/answer_messages.h"

#include "aprs/aprs_message.h"
#include "aprs/message_parts.h"
#include "base/ascii_text.h"
#include "base/cp1252.h"

namespace velmo {

std::string AirTextOf(std::string_view reply_text, AirText air_text) {
  // The reserved characters go last, from the text as it goes on the air:
  // a transliteration may make one (windows-1252's broken bar is "|").
  std::string air(reply_text);
  switch (air_text) {
    case AirText::Utf8: air = base::Cp1252ToUtf8(air); break;
    case AirText::Ascii: air = base::Utf8ToAscii(base::Cp1252ToUtf8(air)); break;
    case AirText::Latin1: air = base::Cp1252ToLatin1(air); break;
    // The reply is already windows-1252, so its bytes stay as they are.
    case AirText::Windows1252: break;
  }
  return aprs::WithoutReservedMessageCharacters(air);
}

std::vector<std::string> AnswerMessages(std::string_view asking_station, std::string_view reply_text,
                                        AirText air_text, const AnswerNumbering& numbering,
                                        std::size_t part_chars) {
  std::vector<std::string> messages;
  int number = numbering.first;
  for (const auto& part : aprs::SplitMessageText(AirTextOf(reply_text, air_text), aprs::BytesOf(air_text), part_chars)) {
    std::string id = std::to_string(number);
    // Number 12 with a reply_ack of "07" gives the id "12}07"; without one it is plain "12".
    if (!numbering.reply_ack.empty()) id += "}" + numbering.reply_ack;
    messages.push_back(aprs::FormatMessage(asking_station, part, id));
    // With max 99 and first 98, three parts get 98, 99 and MessageNumberMin.
    number = number >= numbering.max ? MessageNumberMin : number + 1;
  }
  return messages;
}

}  // namespace velmo
