// What a question asks: the first word is the call sign to look up; a second
// word "u" (either case) asks for the long reply form, "p" for where the
// station was heard last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include "station_folder/answer_form.h"

namespace velmod {

struct Question {
  std::string key;  // empty when the message holds no word
  station_folder::AnswerForm form = station_folder::AnswerForm::Short;
};

Question ParseQuestion(std::string_view text);

// Whether the text asks how to ask: "?" or "help", any case, spaces around.
bool AsksHowToAsk(std::string_view text);
// A station's own request not to be answered in full: "privacy", any
// case, perhaps followed by a call; what follows it (empty: the sender's
// own call), or nullopt when the text is no such request.
std::optional<std::string> PrivacyRequestOf(std::string_view text);
// Whether the text can be a question the lookup answers: its first word a
// call sign (3 to 7 letters and digits, at least one of each, perhaps "-"
// and an SSID) or the owner's count command "antal" (the owner is told).
// Anything else ("Unknown command", another robot's answer) is answered
// with how to ask, not looked up.
bool CanBeQuestion(std::string_view text);
// The answer to that, one APRS message's text (67 characters at most).
inline constexpr const char* HowToAskText = "QTH: send a call (OZ1ABC); add \" u\": long form, \" p\": last heard";

}  // namespace velmod
