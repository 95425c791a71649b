/*
 * Fits message text to the limits of characters and bytes that hold at the same time, and names
 * the character sets it may go out in. SplitMessageText tries the text whole, then has Wrap cut it
 * with FittingPrefix as the measure, shortens the last part if there are too many, and puts the
 * places in front at the end. PartPlaceOf reads such a place back. Cuts and counts depend on
 * TextBytes, which must match how the text is already encoded.
 */
#include "aprs/message_parts.h"

#include <algorithm>

namespace aprs {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length in bytes of the longest start of text that holds at most
// max_chars characters and max_bytes bytes, never cutting a character.
std::size_t FittingPrefix(std::string_view text, TextBytes bytes, std::size_t max_chars, std::size_t max_bytes) {
  std::size_t end = 0, chars = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    // A UTF-8 character is its first byte and the continuation bytes after it, taken together or
    // not at all. If even the first character is over a limit, the result is 0.
    if (bytes == TextBytes::Utf8) {
      while (next < text.size() && IsContinuationByte(text[next])) ++next;
    }
    if (chars + 1 > max_chars || next > max_bytes) break;
    end = next;
    ++chars;
  }
  return end;
}

bool Fits(std::string_view text, TextBytes bytes, std::size_t max_chars, std::size_t max_bytes) {
  return FittingPrefix(text, bytes, max_chars, max_bytes) == text.size();
}

// The text cut into pieces of at most max_chars characters and max_bytes
// bytes, at spaces where a piece allows it.
std::vector<std::string> Wrap(std::string_view text, TextBytes bytes, std::size_t max_chars, std::size_t max_bytes) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t fitting = FittingPrefix(text, bytes, max_chars, max_bytes);
    if (fitting == text.size()) {
      pieces.emplace_back(text);
      break;
    }
    // The last space the piece can hold, the one just after it included.
    const std::size_t space = text.substr(0, fitting + 1).rfind(' ');
    // Looking one byte past the fitting length keeps a word that ends exactly at the limit: with 5
    // characters, "hello world" gives "hello" and "world". A space at 0 does not count, since
    // cutting there would make an empty piece.
    const bool at_space = space != std::string_view::npos && space > 0;
    // At least one byte is taken each time, so the loop ends even when no character fits.
    const std::size_t cut = at_space ? space : (fitting > 0 ? fitting : 1);
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(at_space ? cut + 1 : cut);
  }
  return pieces;
}

}  // namespace

std::string WithoutReservedMessageCharacters(std::string_view text) {
  std::string clean(text);
  // Each replacement is one ASCII byte for another, so the length stays the same, and multi-byte
  // UTF-8 characters, which hold no ASCII bytes, are untouched.
  for (char& c : clean) {
    if (c == '|') c = '/';
    if (c == '~') c = '-';
    if (c == '{') c = '(';
  }
  return clean;
}

std::size_t CharacterCount(std::string_view text, TextBytes bytes) {
  if (bytes == TextBytes::OneBytePerCharacter) return text.size();
  std::size_t chars = 0;
  for (const char c : text) chars += IsContinuationByte(c) ? 0 : 1;
  return chars;
}

std::optional<AirText> AirTextNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  // Compares with AirTextName's own spellings, which must therefore stay lower case. A new AirText
  // value has to be added to this list as well as to that switch.
  for (const AirText text : {AirText::Utf8, AirText::Windows1252, AirText::Latin1, AirText::Ascii}) {
    if (lower == AirTextName(text)) return text;
  }
  return std::nullopt;
}

const char* AirTextName(AirText text) {
  switch (text) {
    case AirText::Utf8: return "utf-8";
    case AirText::Windows1252: return "windows-1252";
    case AirText::Latin1: return "iso-8859-1";
    case AirText::Ascii: return "ascii";
  }
  return "utf-8";
}

std::vector<std::string> SplitMessageText(std::string_view text, TextBytes bytes, std::size_t max_chars) {
  // The lower bound also keeps the unsigned subtractions below from wrapping: 20 - 4 - 3 still
  // leaves 13 characters.
  max_chars = std::clamp(max_chars, MinMessageTextChars, MaxMessageTextChars);
  if (Fits(text, bytes, max_chars, MaxMessageTextBytes)) return {std::string(text)};
  // The place ("1/2 ") takes room from every part: "1/4 " at most.
  constexpr std::size_t place = 4;
  // With ten or more parts a place could be longer than the 4 bytes set aside for it, and
  // PartPlaceOf reads single digits only.
  static_assert(MaxMessageParts < 10);
  auto pieces = Wrap(text, bytes, max_chars - place, MaxMessageTextBytes - place);
  if (pieces.size() > MaxMessageParts) {
    pieces.resize(MaxMessageParts);
    std::string& last = pieces.back();
    constexpr std::string_view more = "...";
    // Room for the dots comes out of the last part: at 67 characters it keeps at most 67 - 4 - 3 =
    // 60. A part already shorter stays whole and just gains the dots.
    last.resize(FittingPrefix(last, bytes, max_chars - place - more.size(),
                              MaxMessageTextBytes - place - more.size()));
    last += more;
  }
  // Done after the cut to MaxMessageParts, so the total in each place is the number of parts
  // really returned.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i] = std::to_string(i + 1) + "/" + std::to_string(pieces.size()) + " " + pieces[i];
  }
  return pieces;
}

PartPlace PartPlaceOf(std::string_view part) {
  // "N/M " with 1 <= N <= M <= MaxMessageParts, one digit each.
  const auto digit = [&](std::size_t at) { return part.size() > at && part[at] >= '1' && part[at] <= '9'; };
  if (part.size() < 4 || !digit(0) || part[1] != '/' || !digit(2) || part[3] != ' ') return {};
  const PartPlace place{part[0] - '0', part[2] - '0'};
  // A text that merely looks like a place, such as "3/2 " or "1/9 ", counts as a single message,
  // {1, 1}.
  if (place.number > place.of || place.of > static_cast<int>(MaxMessageParts)) return {};
  return place;
}

}  // namespace aprs
