#include <gtest/gtest.h>

#include <string>

#include "aprs/aprs_message.h"

namespace {

using namespace aprs;

TEST(Aprs, ParsesMessages) {
  struct Case {
    std::string info, addressee, text, number;
    bool ack;
  } cases[] = {
      {":OZ9QTH   :oz7xyz u{12", "OZ9QTH", "oz7xyz u", "12", false},
      {":OZ9QTH   :oz7xyz{AB}CD", "OZ9QTH", "oz7xyz", "AB", false},    // reply-ack form
      {":OZ9QTH   :oz7xyz", "OZ9QTH", "oz7xyz", "", false},            // no number
      {":OZ9QTH   :a{b{123456", "OZ9QTH", "a{b{123456", "", false},    // too long: no number
      {":OZ9QTH   :oz7xyz{12\n", "OZ9QTH", "oz7xyz", "12", false},     // trailing line end
      {":OZ9QTH   :ack12", "OZ9QTH", "ack12", "", true},
      {":OZ9QTH   :rej7", "OZ9QTH", "rej7", "", true},
      {":OZ9QTH-10:ackable{3", "OZ9QTH-10", "ackable", "3", false},
      {":OZ9QTH   :q{MM}", "OZ9QTH", "q", "MM", false},                // reply-ack, nothing after the brace
      // Anything but a number (and a reply-ack part) after the brace: unnumbered.
      {":OZ9QTH   :q{12}AB CD", "OZ9QTH", "q{12}AB CD", "", false},
      {":OZ9QTH   :q{12}ABCDEF", "OZ9QTH", "q{12}ABCDEF", "", false},
      {":OZ9QTH   :q{1\x07", "OZ9QTH", "q{1\x07", "", false},
      {":OZ9QTH   :q{1 2", "OZ9QTH", "q{1 2", "", false},
      {":OZ9QTH   :q{12}\r\nack9", "OZ9QTH", "q{12}\r\nack9", "", false},
  };
  for (const auto& c : cases) {
    const auto m = ParseAprsMessage(c.info);
    ASSERT_TRUE(m) << c.info;
    EXPECT_EQ(m->addressee, c.addressee) << c.info;
    EXPECT_EQ(m->text, c.text) << c.info;
    EXPECT_EQ(m->number.value_or(""), c.number) << c.info;
    EXPECT_EQ(m->is_ack_or_reject, c.ack) << c.info;
  }
  for (const std::string not_message : {"!5520.00N/01020.00E-", ":OZ9QTH:short", ":OZ9QTH   x"}) {
    EXPECT_FALSE(ParseAprsMessage(not_message)) << not_message;
  }
  EXPECT_EQ(AckMessage("OZ1ABC-7", "12"), ":OZ1ABC-7 :ack12");
  // What an ack acknowledges: the number, also in the reply-ack form; a reject acknowledges nothing.
  EXPECT_EQ(ParseAprsMessage(":OZ9QTH   :ack12")->acknowledged, "12");
  EXPECT_EQ(ParseAprsMessage(":OZ9QTH   :ackMM}AA")->acknowledged, "MM");
  EXPECT_FALSE(ParseAprsMessage(":OZ9QTH   :rej3")->acknowledged);
}

// Acks and rejects as clients send them: a number padded with spaces or a
// line end is still the number, never a question to answer.
TEST(Aprs, ReadsAcksAndRejectsAsClientsSendThem) {
  struct Case {
    std::string info, acknowledged, rejected;
  } cases[] = {
      {":OZ9QTH   :ack1 ", "1", ""},
      {":OZ9QTH   :ack12  \r\n", "12", ""},
      {":OZ9QTH   :ackMM}AA ", "MM", ""},
      {":OZ9QTH   :rej7", "", "7"},
      {":OZ9QTH   :rej7 ", "", "7"},
  };
  for (const auto& c : cases) {
    const auto m = ParseAprsMessage(c.info);
    ASSERT_TRUE(m) << c.info;
    EXPECT_TRUE(m->is_ack_or_reject) << c.info;
    EXPECT_EQ(m->acknowledged.value_or(""), c.acknowledged) << c.info;
    EXPECT_EQ(m->rejected.value_or(""), c.rejected) << c.info;
  }
  // Words that begin so are questions.
  EXPECT_FALSE(ParseAprsMessage(":OZ9QTH   :ack 1")->is_ack_or_reject);
  EXPECT_FALSE(ParseAprsMessage(":OZ9QTH   :acknowledge{4")->is_ack_or_reject);
}

}  // namespace
