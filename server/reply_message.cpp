/*
 * Joins the outgoing message and its destination from parts exactly as given, leaving limits on
 * length to the caller.
 */
#include "server/reply_message.h"

#include "server/run_files.h"

namespace server {

std::string Addressee(std::string_view slot1) {
  std::string addressee(slot1);
  // Only pads: "ABC" gets six spaces, and longer text passes uncut. ReadRequestLines already
  // refuses a slot 1 above nine characters.
  if (addressee.size() < RequestLines::MaxCallLength) addressee.resize(RequestLines::MaxCallLength, ' ');
  return addressee;
}

std::string ExtendedSendAddress(std::string_view send_address, std::string_view slot3) {
  std::string address(send_address);
  if (!slot3.empty()) {
    address += ',';
    address += slot3;
  }
  return address;
}

std::string ReplyMessage(std::string_view addressee, std::string_view reply_text, int message_number) {
  std::string message = ":";
  message += addressee;
  message += ':';
  message += reply_text;
  message += '{';
  message += std::to_string(message_number);
  return message;
}

}  // namespace server
