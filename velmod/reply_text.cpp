#include "velmod/reply_text.h"

#include <string_view>

#include "aprs/aprs_message.h"
#include "base/cp1252.h"

namespace velmod {

std::string ReplyTextOfParts(const std::vector<std::string>& infos) {
  std::string text;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const auto message = aprs::ParseAprsMessage(infos[i]);
    if (!message) continue;
    std::string_view piece = message->text;
    if (infos.size() > 1 && piece.find(' ') != std::string_view::npos) piece.remove_prefix(piece.find(' ') + 1);
    if (i > 0) text += ' ';
    text += piece;
  }
  return base::Utf8ToCp1252(text).value_or(text);
}

}  // namespace velmod
