// The text of an answer from the APRS messages of its parts, as the
// request log holds it.
#pragma once

#include <string>
#include <vector>

namespace velmod {

// The answer's text from the message texts of its parts, in order: each
// part's text without its place ("1/2 "), joined by the space a cut took
// out, in windows-1252 as the log holds it (ASCII on the air stays ASCII
// here). The first parts alone give the start of that text.
std::string ReplyTextOfParts(const std::vector<std::string>& texts);

}  // namespace velmod
