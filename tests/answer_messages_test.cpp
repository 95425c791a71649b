#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/aprs_message.h"
#include "aprs/message_parts.h"
#include "base/ascii_text.h"
#include "velmo/answer_messages.h"

namespace {

using aprs::CharacterCount;
using aprs::SplitMessageText;
using aprs::TextBytes;

// A long answer as a station list gives it (windows-1252 "Æ" and "ø").
const std::string kLongAnswer =
    "OZ7XYZ - Jens Peter S\xF8rensen-Hansen - Lyngbyvej 120, 3. th. - 2100 K\xF8" "benhavn \xD8";

TEST(MessageParts, AnAnswerThatFitsIsOnePartUnchanged) {
  for (const std::string& text : {std::string(""), std::string(67, 'x'), std::string("OZ7XYZ-Jens-Odense C")}) {
    EXPECT_EQ(SplitMessageText(text, TextBytes::Utf8), std::vector<std::string>{text});
  }
  // 67 characters of two bytes each still fit: characters count, not bytes.
  std::string two_byte;
  for (int i = 0; i < 67; ++i) two_byte += "\xC3\xB8";
  EXPECT_EQ(SplitMessageText(two_byte, TextBytes::Utf8).size(), 1u);
}

TEST(MessageParts, ALongerOneIsCutBetweenWordsIntoNumberedPartsThatFit) {
  struct Case {
    std::string text;
    TextBytes bytes;
  } cases[] = {
      {std::string(68, 'x'), TextBytes::OneBytePerCharacter},  // one word longer than a part
      {"OZ7XYZ - Jens Peter Hansen - Lyngbyvej 120 - 2100 Koebenhavn Oesterbro - Denmark", TextBytes::Utf8},
      {std::string(240, 'a'), TextBytes::OneBytePerCharacter},  // four parts
  };
  for (const auto& c : cases) {
    const auto parts = SplitMessageText(c.text, c.bytes);
    ASSERT_GE(parts.size(), 2u) << c.text;
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string place = std::to_string(i + 1) + "/" + std::to_string(parts.size()) + " ";
      ASSERT_EQ(parts[i].rfind(place, 0), 0u) << parts[i];
      EXPECT_LE(CharacterCount(parts[i], c.bytes), aprs::MaxMessageTextChars) << parts[i];
      joined += parts[i].substr(place.size());
    }
    std::string without_spaces = c.text;
    std::erase(without_spaces, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, without_spaces) << "nothing lost, nothing added";
  }
  // Cut at the last space that fits, never inside a word that fits a part.
  const auto parts = SplitMessageText(std::string(40, 'a') + " " + std::string(40, 'b'), TextBytes::Utf8);
  EXPECT_EQ(parts, (std::vector<std::string>{"1/2 " + std::string(40, 'a'), "2/2 " + std::string(40, 'b')}));
}

TEST(MessageParts, ATextPastFourPartsIsCutShortAndSaysSo) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  const auto parts = SplitMessageText(words, TextBytes::OneBytePerCharacter);
  ASSERT_EQ(parts.size(), aprs::MaxMessageParts);
  EXPECT_EQ(parts[0].rfind("1/4 word0 ", 0), 0u) << parts[0];
  EXPECT_TRUE(parts[3].starts_with("4/4 ")) << parts[3];
  EXPECT_TRUE(parts[3].ends_with("...")) << parts[3];
  EXPECT_LE(parts[3].size(), aprs::MaxMessageTextChars);
}

TEST(MessageParts, ThreeAndFourByteCharactersKeepTheFrameWithin256Bytes) {
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xF0\x9F\x93\xA1 ";  // U+1F4E1, four bytes
  for (const auto& part : SplitMessageText(wide, TextBytes::Utf8)) {
    const std::string message = aprs::FormatMessage("OZ1ABC-15", part, "99999}ABCDE");
    EXPECT_LE(message.size(), 256u);
    EXPECT_LE(CharacterCount(part, TextBytes::Utf8), aprs::MaxMessageTextChars);
  }
}

TEST(MessageParts, ReservedCharactersAreReplaced) {
  EXPECT_EQ(aprs::WithoutReservedMessageCharacters("a|b~c{d}e"), "a/b-c(d}e");
}

TEST(AsciiText, LettersLoseTheirAccentsNotTheirPlace) {
  EXPECT_EQ(base::Utf8ToAscii("S\xC3\xB8ren \xC3\x86r\xC3\xB8 \xC3\x85" "benr\xC3\xA5 M\xC3\xBCller Stra\xC3\x9F" "e"),
            "Soren AEro Abenra Muller Strasse");
  EXPECT_EQ(base::Utf8ToAscii("\xC5\x81\xC3\xB3" "d\xC5\xBA"), "Lodz");
  EXPECT_EQ(base::Utf8ToAscii("plain"), "plain");
}

TEST(AnswerMessages, OneMessagePerPartNumberedInOrderWithTheReplyAck) {
  using velmo::AirText;
  // A short answer: exactly the one message the run has always sent.
  EXPECT_EQ(velmo::AnswerMessages("OZ1ABC", "OZ7XYZ-Jens-Odense C", AirText::Utf8, {7, 20, ""}),
            std::vector<std::string>{":OZ1ABC   :OZ7XYZ-Jens-Odense C{7"});
  // Parts count on from the first number, wrapping within the range.
  const auto parts = velmo::AnswerMessages("OZ1ABC", kLongAnswer, AirText::Ascii, {20, 20, "AB"});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].rfind(":OZ1ABC   :1/2 OZ7XYZ - Jens Peter Sorensen-Hansen", 0), 0u) << parts[0];
  EXPECT_TRUE(parts[0].ends_with("{20}AB")) << parts[0];
  EXPECT_TRUE(parts[1].ends_with("Kobenhavn O{1}AB")) << parts[1];
  // The reserved characters never reach the air, also where a
  // transliteration makes one (windows-1252's broken bar and small tilde).
  for (const auto air : {AirText::Windows1252, AirText::Latin1, AirText::Utf8, AirText::Ascii}) {
    const auto message = velmo::AnswerMessages("OZ1ABC", "A|B~C{D\xA6" "E\x98", air, {3, 20, ""});
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].find_first_of("|~"), std::string::npos) << message[0];
    EXPECT_EQ(message[0].find('{'), message[0].size() - 2) << message[0];
  }
  // What a transliteration adds counts: a record full of signs stays within four parts.
  const std::string signs(100, '\xA9');  // (C) each, in ASCII
  const auto cut = velmo::AnswerMessages("OZ1ABC", "OZ7XYZ - " + signs, AirText::Ascii, {1, 20, ""});
  EXPECT_EQ(cut.size(), aprs::MaxMessageParts);
}

// ISO-8859-1 is windows-1252 less the characters at 0x80 to 0x9F, which a
// Latin-1 screen (Xastir's) cannot show: those go in ASCII.
TEST(AnswerMessages, Iso88591KeepsTheLatinLettersAndSpellsOutTheRest) {
  using velmo::AirText;
  EXPECT_EQ(base::Cp1252ToLatin1("K\xF8" "benhavn \x80 5 \x8A" "koda \x93" "G\xE5rd\x94"),
            "K\xF8" "benhavn EUR 5 Skoda \"G\xE5rd\"");
  EXPECT_EQ(velmo::AnswerMessages("OZ1ABC", "OZ7XYZ-S\xF8ren-K\xF8" "benhavn", AirText::Latin1, {2, 20, ""}),
            std::vector<std::string>{":OZ1ABC   :OZ7XYZ-S\xF8ren-K\xF8" "benhavn{2"});
}

// A screen that shows fewer than 67 characters gets its parts as long as it
// shows; the default is the one message of 67 the run has always sent.
TEST(AnswerMessages, PartsAsLongAsTheAskersScreenShows) {
  using velmo::AirText;
  const std::string answer = "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C";  // 50 characters
  EXPECT_EQ(velmo::AnswerMessages("OZ1ABC", answer, AirText::Utf8, {9, 20, ""}).size(), 1u);
  const auto parts = velmo::AnswerMessages("OZ1ABC", answer, AirText::Ascii, {9, 20, ""}, 45);
  EXPECT_EQ(parts, (std::vector<std::string>{":OZ1ABC   :1/2 OZ7XYZ - Jens Hansen - Storegade 1 - 5000{9",
                                             ":OZ1ABC   :2/2 Odense C{10"}));
  for (const std::size_t chars : {20u, 24u, 45u, 64u}) {
    for (const auto& part : aprs::SplitMessageText(kLongAnswer, aprs::TextBytes::Utf8, chars)) {
      EXPECT_LE(aprs::CharacterCount(part, aprs::TextBytes::Utf8), chars) << part;
    }
  }
  EXPECT_EQ(aprs::SplitMessageText(answer, aprs::TextBytes::Utf8, 5),
            aprs::SplitMessageText(answer, aprs::TextBytes::Utf8, aprs::MinMessageTextChars))
      << "never below the 20 a part with its place needs";
}

}  // namespace
