#include "velmod/reply_text.h"

#include <string_view>

#include "aprs/message_parts.h"
#include "base/cp1252.h"

namespace velmod {

std::string ReplyTextOfParts(const std::vector<std::string>& texts) {
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string_view piece = texts[i];
    // A part's place goes, also while the answer's other parts are not in yet.
    if (aprs::PartPlaceOf(piece).of > 1) piece.remove_prefix(piece.find(' ') + 1);
    if (i > 0) text += ' ';
    text += piece;
  }
  return base::Utf8ToCp1252(text).value_or(text);
}

}  // namespace velmod
