// The reply in the APRS message form, and the address it goes to.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The message number of a reply is drawn from this range once per run.
inline constexpr int MessageNumberMin = 1;
inline constexpr int MessageNumberMax = 20;
// Numbers handed to velmo by a program that counts them per asker (and
// velmod's own answers) run from 1 to 99: the same one or two digits as a
// draw, so no client sees a wider number, and room for the parts of the
// asker's last 20 answers.
inline constexpr int HandedMessageNumberMax = 99;

// The settings' send address, extended by "," and the request's extra
// digipeater when that is not empty (one of spaces counts as not empty).
std::string ExtendedSendAddress(std::string_view send_address, std::string_view extra_digipeater);

// ":" the asking station padded to nine ":" reply text "{" message number.
std::string ReplyMessage(std::string_view asking_station, std::string_view reply_text, int message_number);

}  // namespace velmo
