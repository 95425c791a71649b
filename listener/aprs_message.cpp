/*
 * Splits an APRS message's info field into addressee, text and number, builds the acknowledgement
 * for a number, and reads a question's key and style from a text. Parsing checks the fixed header
 * first, then the ack or rej form, and only then looks for a trailing number. Malformed headers
 * give nullopt; a malformed number is simply left in the text.
 */
#include "listener/aprs_message.h"

#include <algorithm>

namespace listener {
namespace {

bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsNumber(std::string_view text) {
  // Letters count too: "A1" passes, while an empty id or one of six characters does not.
  return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), IsAlnum);
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<AprsMessage> ParseAprsMessage(std::string_view info) {
  // Eleven bytes are the colon, nine for the addressee and the second colon; the text behind them
  // may be empty.
  if (info.size() < 11 || info[0] != ':' || info[10] != ':') return std::nullopt;
  AprsMessage message;
  message.addressee = std::string(Trim(info.substr(1, 9)));
  std::string_view text = info.substr(11);
  // Line ends some stations add are not part of the message.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  if ((text.starts_with("ack") || text.starts_with("rej"))) {
    std::string_view id = text.substr(3);
    // "ack12}34" is checked as "12", but the text keeps all of it.
    if (const auto brace = id.find('}'); brace != std::string_view::npos) id = id.substr(0, brace);
    // "acknowledged" leaves "nowledged", too long for a number, so it goes on as an ordinary
    // message.
    if (IsNumber(id)) {
      message.is_ack_or_reject = true;
      message.text = std::string(text);
      return message;
    }
  }
  // The last brace counts, so earlier ones stay in the text: "a{b{12}XY" gives number "12" and
  // text "a{b".
  if (const auto brace = text.rfind('{'); brace != std::string_view::npos) {
    std::string_view tail = text.substr(brace + 1);
    const auto close = tail.find('}');
    // Without a closing brace, close is npos and the id is the whole tail.
    const std::string_view id = tail.substr(0, close);
    if (IsNumber(id)) {
      message.number = std::string(id);
      text = text.substr(0, brace);
    }
  }
  message.text = std::string(text);
  return message;
}

std::string AckMessage(std::string_view sender, std::string_view number) {
  std::string ack = ":";
  ack += sender;
  // Ten is the colon plus nine: "N0CALL" gets three spaces before ":ack".
  if (ack.size() < 10) ack.resize(10, ' ');
  ack += ":ack";
  ack += number;
  return ack;
}

Question ParseQuestion(std::string_view text) {
  Question question;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return question;
  // When no space follows, find gives npos, which min turns into the text's end.
  std::size_t end = std::min(text.find(' ', pos), text.size());
  question.key = std::string(text.substr(pos, end - pos));
  pos = text.find_first_not_of(' ', end);
  if (pos != std::string_view::npos) {
    end = std::min(text.find(' ', pos), text.size());
    const std::string_view flag = text.substr(pos, end - pos);
    question.long_form = flag == "u" || flag == "U";
  }
  return question;
}

}  // namespace listener
