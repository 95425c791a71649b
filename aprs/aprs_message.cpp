#include "aprs/aprs_message.h"

#include <algorithm>

#include "base/trim.h"

namespace aprs {
namespace {

bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), IsAlnum);
}

}  // namespace

std::optional<AprsMessage> ParseAprsMessage(std::string_view info) {
  if (info.size() < 11 || info[0] != ':' || info[10] != ':') return std::nullopt;
  AprsMessage message;
  message.addressee = std::string(base::Trim(info.substr(1, AddresseeWidth)));
  std::string_view text = info.substr(11);
  // Line ends some stations add are not part of the message.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  const auto without_trailing_blanks = [](std::string_view t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
  };
  if ((text.starts_with("ack") || text.starts_with("rej"))) {
    // Clients pad an ack's number with spaces ("ack1 "), as some pad the
    // message number itself.
    std::string_view id = without_trailing_blanks(text.substr(3));
    if (const auto brace = id.find('}'); brace != std::string_view::npos) id = id.substr(0, brace);
    if (IsNumber(id)) {
      message.is_ack_or_reject = true;
      (text.starts_with("ack") ? message.acknowledged : message.rejected) = std::string(id);
      message.text = std::string(text);
      return message;
    }
  }
  if (const auto brace = text.rfind('{'); brace != std::string_view::npos) {
    // "{N", "{MM}" or "{MM}AA": a number, or the reply-ack form. Anything
    // else after the brace is text: an ack echoes a number and nothing else.
    const std::string_view tail = without_trailing_blanks(text.substr(brace + 1));
    const auto close = tail.find('}');
    const std::string_view id = tail.substr(0, close);
    const std::string_view reply_ack = close == std::string_view::npos ? "" : tail.substr(close + 1);
    if (IsNumber(id) && (reply_ack.empty() || IsNumber(reply_ack))) {
      message.number = std::string(id);
      message.ack_id = std::string(tail);
      text = text.substr(0, brace);
    }
  }
  message.text = std::string(text);
  return message;
}

std::string PaddedAddressee(std::string_view call) {
  std::string addressee(call);
  // Guarded because resize would cut a longer call down to nine.
  if (addressee.size() < AddresseeWidth) addressee.resize(AddresseeWidth, ' ');
  return addressee;
}

std::string FormatMessage(std::string_view addressee, std::string_view text, std::string_view number) {
  std::string message = ":";
  message += PaddedAddressee(addressee);
  message += ':';
  message += text;
  message += '{';
  message += number;
  return message;
}

std::string AckMessage(std::string_view addressee, std::string_view number) {
  std::string ack = ":";
  ack += PaddedAddressee(addressee);
  ack += ":ack";
  ack += number;
  return ack;
}

}  // namespace aprs
