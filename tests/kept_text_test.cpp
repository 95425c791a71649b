// The one way velmod's kept files write and read a line: each kind of
// field as it stands on disk and read back, a field that is none named
// with what it is, and a file read a line at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "velmod/core/kept_text.h"

namespace {

using namespace velmod;

// Checks both directions of the kept-file line format. A KeptRecord writes a key and one field
// into a string, and KeptFields reads that same text back, so the exact bytes on disk and the
// recovered value are pinned together. Fields that cannot be read must give an error message
// naming them, and KeptLines must walk a whole file while keeping its line numbers. KeptFields
// works from left to right, so every reading test steps over the key with RawWord before it asks
// for a field.
const WallTime kAt = WallTime{} + std::chrono::seconds(1799100000);  // 2027-01-04 22:00:00 UTC

// Each kind of field written after "k" and read back (as text again).
TEST(KeptText, EachFieldIsWrittenAsItStandsOnDiskAndReadBack) {
  // Word and Text escape differently: Word turns a space into %20 because a space would end the
  // field, while Text starts after a tab and leaves its spaces alone. Rest escapes nothing, so CR
  // and LF each become "?" and cannot be recovered.
  const struct {
    std::function<void(KeptRecord&)> write;
    const char* line;
    std::function<std::string(KeptFields&)> read;
  } cases[] = {
      {[](KeptRecord& r) { r.Word("a b\t100%\r\n"); }, "k a%20b%09100%25%0D%0A\n",
       [](KeptFields& f) { return *f.Word("word"); }},
      {[](KeptRecord& r) { r.Text("a b\t100%\n"); }, "k\ta b%09100%25%0A\n", [](KeptFields& f) { return *f.Text("text"); }},
      {[](KeptRecord& r) { r.Number(-42); }, "k -42\n", [](KeptFields& f) { return std::to_string(*f.Number("n")); }},
      {[](KeptRecord& r) { r.Decimal(55.333333333333336); }, "k 55.333333333333336\n",
       [](KeptFields& f) { return std::to_string(*f.Decimal("d") == 55.333333333333336); }},
      {[](KeptRecord& r) { r.Fixed(12.46, 1); }, "k 12.5\n", [](KeptFields& f) { return std::to_string(*f.Decimal("d")); }},
      {[](KeptRecord& r) { r.Utc(kAt); }, "k 2027-01-04T22:00:00Z\n", [](KeptFields& f) { return UtcText(*f.Utc("t")); }},
      {[](KeptRecord& r) { r.Seconds(kAt); }, "k 1799100000\n", [](KeptFields& f) { return UtcText(*f.Seconds("t")); }},
      {[](KeptRecord& r) { r.Link(TncLink(2, 1)); }, "k tnc2:1\n", [](KeptFields& f) { return LinkText(*f.Link("l")); }},
      {[](KeptRecord& r) { r.Call(*aprs::CallSign::Parse("OZ1ABC-7")); }, "k OZ1ABC-7\n",
       [](KeptFields& f) { return f.Call("c")->text(); }},
      {[](KeptRecord& r) { r.Rest("as it stands: 100%\t\r\n"); }, "k as it stands: 100%\t??\n",
       [](KeptFields& f) { return std::string(*f.Rest()); }},
  };
  // Matched to cases by index, so a new case needs its entry at the same place here. The "1" is a
  // true comparison: std::to_string prints six decimals and would hide a lost digit of
  // 55.333333333333336.
  const char* const read[] = {"a b\t100%\r\n", "a b\t100%\n", "-42", "1", "12.500000", "2027-01-04T22:00:00Z",
                              "2027-01-04T22:00:00Z", "tnc2:1", "OZ1ABC-7", "as it stands: 100%\t??"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string text;
    {
      // The record is destroyed at the end of this block, before text is compared; no call here
      // ends the line explicitly.
      KeptRecord record(text, "k");
      cases[i].write(record);
    }
    EXPECT_EQ(text, cases[i].line);
    // The view leaves out the final line feed, since KeptFields is given one line without its end.
    KeptFields fields(std::string_view(text).substr(0, text.size() - 1));
    EXPECT_EQ(fields.RawWord(), "k");
    EXPECT_EQ(cases[i].read(fields), read[i]) << cases[i].line;
    // Shows that the field was consumed whole; a reader that stopped at the first space of "a b"
    // would fail here.
    EXPECT_TRUE(fields.AtEnd()) << cases[i].line;
  }
}

// A field that is none says which field and what it holds.
TEST(KeptText, AFieldThatIsNoneIsNamed) {
  // The cases cover a missing field, values just outside a range (100 for 1 to 99, -1 for 0 to 9),
  // and values that look right but are refused, such as 30 February or "nan". "k a b" has no Text
  // field because no tab follows the key.
  const struct {
    const char* line;
    std::function<std::string(KeptFields&)> read;
    const char* why;
  } cases[] = {
      {"k", [](KeptFields& f) { return f.Word("sender").error().message(); }, "no sender"},
      {"k 12x", [](KeptFields& f) { return f.Number("ID", 1, 99).error().message(); },
       "the ID \"12x\" is not a whole number from 1 to 99"},
      {"k 100", [](KeptFields& f) { return f.Number("ID", 1, 99).error().message(); },
       "the ID \"100\" is not a whole number from 1 to 99"},
      {"k -1", [](KeptFields& f) { return f.Number("count", 0, 9).error().message(); },
       "the count \"-1\" is not a whole number from 0 to 9"},
      {"k nan", [](KeptFields& f) { return f.Decimal("latitude").error().message(); }, "the latitude \"nan\" is no number"},
      {"k 2027-02-30T00:00:00Z", [](KeptFields& f) { return f.Utc("time heard").error().message(); },
       "the time heard \"2027-02-30T00:00:00Z\" is no UTC time (YYYY-MM-DDTHH:MM:SSZ)"},
      {"k 99999999999", [](KeptFields& f) { return f.Seconds("time").error().message(); },
       "the time \"99999999999\" is not a whole number from 0 to 9223372036"},
      {"k air", [](KeptFields& f) { return f.Link("link").error().message(); },
       "the link \"air\" is no link (radio, radio:PORT, tncN[:PORT] or APRS-IS)"},
      {"k OZ1ABC/P", [](KeptFields& f) { return f.Call("asker").error().message(); },
       "the asker \"OZ1ABC/P\" is no call sign"},
      {"k a b", [](KeptFields& f) { return f.Text("sender").error().message(); }, "no sender"},
  };
  for (const auto& c : cases) {
    KeptFields fields(c.line);
    // Moves past "k"; otherwise the field read next would be the key itself.
    fields.RawWord();
    EXPECT_EQ(c.read(fields), c.why) << c.line;
  }
}

// Comments and empty lines passed over, each line's number kept, a CR
// before the line end dropped, a last line without its line end not read.
TEST(KeptText, AFileIsReadALineAtATimeWithItsNumbers) {
  // Six lines as counted on disk: the version, a comment, an empty line, "one 1", "two 2" and the
  // unfinished "cut 3".
  KeptLines lines("velmod test 3\r\n# a comment\n\none 1\r\ntwo 2\ncut 3");
  const auto version = KeptVersion(*lines.Next(), "velmod test");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, 3);
  EXPECT_EQ(lines.Next().value_or(""), "one 1");
  // Damaged refers to the line Next returned last, number 4 because the two skipped lines still
  // count.
  EXPECT_EQ(lines.Damaged("why"), "line 4 \"one 1\": why");
  EXPECT_EQ(lines.Next().value_or(""), "two 2");
  EXPECT_EQ(lines.number(), 5u);
  // The unfinished line ends the reading just as a normal end of file would, so a caller must ask
  // CutLine to tell the two apart.
  EXPECT_FALSE(lines.Next());
  EXPECT_EQ(lines.CutLine().value_or(""), "line 6 \"cut 3\": no line end: the file was cut short");
  EXPECT_FALSE(KeptLines("a\n").CutLine());
  // The name must match as a whole: "velmod tests 3" begins with "velmod test" but goes on with an
  // "s".
  EXPECT_FALSE(KeptVersion("velmod tests 3", "velmod test"));
  EXPECT_FALSE(KeptVersion("velmod test x", "velmod test"));
}

}  // namespace
