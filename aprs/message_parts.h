// APRS message text as a radio can take it: at most 67 characters of text
// in one message (APRS 1.0.1, chapter 14), without the three characters
// the message form reserves, and a longer text as several messages, each
// numbered of its own and sent in order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aprs {

// The most characters of text one APRS message carries.
inline constexpr std::size_t MaxMessageTextChars = 67;
// The most messages one answer goes out in: a longer text is cut short,
// its last part ending in "...", rather than hold the channel longer.
inline constexpr std::size_t MaxMessageParts = 4;
// The most bytes of text one message carries so that its information field,
// ":" addressee ":" text "{" NNNNN "}" AAAAA, stays within AX.25's 256.
inline constexpr std::size_t MaxMessageTextBytes = 256 - 11 - 12;

// '|' and '~' are reserved in APRS message text and '{' begins the message
// number: they become '/', '-' and '(' so that the text means what it says.
std::string WithoutReservedMessageCharacters(std::string_view text);

// How the text is written on the air: UTF-8 (a character may be several
// bytes) or one byte a character.
enum class TextBytes { Utf8, OneBytePerCharacter };

// The character set a message's text goes on the air in, as its reader's
// software shows it: UTF-8 (what APRS clients show, the default),
// windows-1252 or ISO-8859-1 (single-byte software such as Xastir: the
// windows-1252 characters ISO-8859-1 lacks are written in ASCII), or ASCII,
// letters written without their accents (radios that show nothing else).
enum class AirText { Utf8, Windows1252, Latin1, Ascii };
// "utf-8", "windows-1252", "iso-8859-1" or "ascii" in any case; nullopt
// for any other name.
std::optional<AirText> AirTextNamed(std::string_view name);
// The name AirTextNamed reads ("iso-8859-1").
const char* AirTextName(AirText text);
inline TextBytes BytesOf(AirText text) {
  return text == AirText::Utf8 ? TextBytes::Utf8 : TextBytes::OneBytePerCharacter;
}
// The fewest characters a part may be given: its place, "1/4 ", and some
// text.
inline constexpr std::size_t MinMessageTextChars = 20;

// The number of characters of the text written so.
std::size_t CharacterCount(std::string_view text, TextBytes bytes);

// The text as the messages that carry it. A text within the limits is one
// part, unchanged. A longer one is cut between words (inside a word only
// where one word is longer than a part), each part led by its place, "1/2 ",
// and at most max_chars characters (MinMessageTextChars to
// MaxMessageTextChars: what the reader's screen shows) and
// MaxMessageTextBytes bytes, the place included. The space at a cut is
// dropped. At most MaxMessageParts parts: what does not fit in them is
// left out, and the last part ends in "..." to say so.
std::vector<std::string> SplitMessageText(std::string_view text, TextBytes bytes,
                                          std::size_t max_chars = MaxMessageTextChars);

// The place of a part ("2/3 ..."): its number and how many parts the text
// has; {1, 1} for a text that is not led by one (an answer in one message).
struct PartPlace {
  int number = 1, of = 1;
};
PartPlace PartPlaceOf(std::string_view part);

}  // namespace aprs
