/*
 * Runs the lookup and message building on a request and returns the resulting messages as readable
 * lines, or an error if the station file is absent or the lookup fails.
 */
#include "velmo/answer_preview.h"

#include <filesystem>

#include "aprs/aprs_message.h"
#include "aprs/message_parts.h"
#include "base/cp1252.h"
#include "velmo/answer_messages.h"
#include "velmo/lookup.h"

namespace velmo {

base::Result<std::string> PreviewAnswer(const PreviewRequest& request) {
  std::error_code error;
  // The error_code overload reports a failed check as false instead of throwing, so an unreadable
  // path ends here too.
  if (!std::filesystem::is_regular_file(request.folder.stations(), error)) {
    return base::Error(request.folder.stations() + ": no station file here (is this the station folder?); " +
                       "nothing is created when only trying");
  }
  const auto outcome = FindAnswer(LookupInput{request.key, "", request.to, request.form == station_folder::AnswerForm::Long ? "u" : "",
                                              request.folder.stations(), request.folder.log(),
                                              request.short_form_only, request.folder.privacy()});
  if (!outcome) return outcome.error();
  // Default numbering starts at MessageNumberMin and has no reply_ack, so the ids shown are bare
  // numbers.
  const auto messages =
      AnswerMessages(request.to, outcome->reply_text, request.air_text, AnswerNumbering{}, request.part_chars);
  const auto bytes = aprs::BytesOf(request.air_text);
  std::string shown;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // In ":ASKER    :HI{1" the text starts at index 11, past both colons and the nine-wide
    // addressee; the last "{" is at 13, which leaves two characters, "HI".
    const std::string& message = messages[i];
    // The text between the addressee's colon and the number's "{".
    const std::string text = message.substr(aprs::AddresseeWidth + 2, message.rfind('{') - aprs::AddresseeWidth - 2);
    // Characters count the text alone, bytes the whole message before conversion for display: 2
    // and 15 for that example.
    shown += "message " + std::to_string(i + 1) + " of " + std::to_string(messages.size()) + ", " +
             std::to_string(aprs::CharacterCount(text, bytes)) + " characters, " + std::to_string(message.size()) +
             " bytes: ";
    // A single-byte set shown as the terminal's UTF-8 (ISO-8859-1 is windows-1252's subset).
    const bool single_byte = request.air_text == AirText::Windows1252 || request.air_text == AirText::Latin1;
    shown += single_byte ? base::Cp1252ToUtf8(message) : message;
    shown += '\n';
  }
  return shown;
}

}  // namespace velmo
