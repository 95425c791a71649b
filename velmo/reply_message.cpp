/*
 * Plain string building: an empty digipeater leaves the address unchanged, and the message number
 * goes to the APRS formatter as unpadded decimal text, 7 as "7".
 */
#include "velmo/reply_message.h"

#include "aprs/aprs_message.h"

namespace velmo {

std::string ExtendedSendAddress(std::string_view send_address, std::string_view extra_digipeater) {
  std::string address(send_address);
  if (!extra_digipeater.empty()) {
    address += ',';
    address += extra_digipeater;
  }
  return address;
}

std::string ReplyMessage(std::string_view asking_station, std::string_view reply_text, int message_number) {
  return aprs::FormatMessage(asking_station, reply_text, std::to_string(message_number));
}

}  // namespace velmo
