/*
 * Checks request text byte for byte when the heard question holds layout characters.
 */
#include <gtest/gtest.h>

#include "station_folder/request_writer.h"

namespace {

using namespace station_folder;

TEST(RequestFile, HeardTextCannotChangeItsLayout) {
  const std::string text = RequestFileText({"OZ1ABC-7", ";evil\r\nline\x01", "", station_folder::AnswerForm::Long, "2026-12-16 14:41:00"});
  // A space goes before the leading semicolon, and CR, LF and \x01 each become one question mark,
  // keeping the question on one line.
  EXPECT_EQ(text,
            "; Written by velmod for one question heard on the air.\r\n"
            "; Data lines: asking station, question as heard, extra path, reply style, time heard.\r\n"
            "OZ1ABC-7\r\n ;evil??line?\r\n\r\nu\r\n2026-12-16 14:41:00\r\n;\r\n;\r\n;\r\n");
}

}  // namespace
