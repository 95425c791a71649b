// How the listener reads a message it hears, in one place for its parts.
#pragma once

#include <string>
#include <string_view>

#include "aprs/aprs_message.h"
#include "base/cp1252.h"
#include "base/sanitized.h"

namespace velmod {

// A question's text as velmod keeps and remembers it: read as UTF-8 when it
// is valid UTF-8 (APRS clients send it so), as windows-1252 otherwise, and
// made safe for one line. A repeat is recognised by it, also after a
// restart, from the file of kept questions.
inline std::string HeardText(std::string_view raw) { return base::Sanitized(base::ExternalTextToCp1252(raw)); }

// The question's number when it came in the reply-ack form ("{MM}" or
// "{MM}AA"): every message that answers it carries it back. Empty for
// any other.
inline std::string ReplyAckOf(const aprs::AprsMessage& message) {
  return message.number && message.ack_id.find('}') != std::string::npos ? *message.number : "";
}

}  // namespace velmod
