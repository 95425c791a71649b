// The reply in the APRS message form, and the address it goes to.
#pragma once

#include <string>
#include <string_view>

namespace server {

inline constexpr int MessageNumberMin = 1;
inline constexpr int MessageNumberMax = 20;

// Slot 1 filled with spaces on the right to nine characters.
std::string Addressee(std::string_view slot1);

// SendAddress, extended by "," and slot 3 when slot 3 is not empty (a slot 3
// of spaces counts as not empty).
std::string ExtendedSendAddress(std::string_view send_address, std::string_view slot3);

// ":" Addressee ":" ReplyText "{" MessageNumber; nothing is changed or escaped.
std::string ReplyMessage(std::string_view addressee, std::string_view reply_text, int message_number);

}  // namespace server
