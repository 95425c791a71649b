// The one way velmod writes and reads the files it keeps in the station
// folder (rcommand/velmod-questions.txt, -answers, -numbers, -positions,
// -history), so that each stays text a person can read and every file
// splits, escapes and checks its lines alike.
//
// A record is a line of words split by single spaces, its first word the
// keyword (what the line is) or, in a file of one kind of line, its key
// (a call, an hour). A word never holds a space, tab, %, CR or LF: those
// are written %XX (%20, %09, %25, %0D, %0A). After the words come, where a
// line has them, its texts, each after a tab, in which a space stands as
// it is (tab, %, CR and LF %XX), or its rest: text as it stands to the
// line's end (a question as it was heard). Whole numbers in decimal, a
// UTC time as "2027-01-04T22:00:00Z" or as seconds since 1970, a link as
// LinkText names it ("radio:1"), a call as it is sent. An optional header
// line names the file and its version ("velmod questions 2"); "#" lines
// are comments. Every line ends with a line end, so a file cut short is
// seen.
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/core/link_id.h"

namespace velmod {

using WallTime = std::chrono::system_clock::time_point;

// A word as a record writes it (space, tab, %, CR and LF as %XX), and a
// text (tab, %, CR and LF as %XX); Unescaped reads either back.
std::string EscapedWord(std::string_view word);
std::string EscapedText(std::string_view text);
std::string Unescaped(std::string_view text);

// "2027-01-04T22:00:00Z": a time in whole seconds, UTC; and back (nullopt
// when the text is none).
std::string UtcText(WallTime at);
std::optional<WallTime> ParseUtc(std::string_view text);

// One record appended to `out`, its line end written when it goes out of
// scope (at the end of the statement that made it):
//   KeptRecord(text, "kept").Number(id).Utc(heard).Link(link).Rest(question);
class KeptRecord {
 public:
  KeptRecord(std::string& out, std::string_view keyword) : out_(out) { Append(keyword, true); }
  ~KeptRecord() { out_ += '\n'; }
  KeptRecord(const KeptRecord&) = delete;
  KeptRecord& operator=(const KeptRecord&) = delete;

  KeptRecord& Word(std::string_view word);
  KeptRecord& Number(long long number);
  // The shortest form that reads back as the same double.
  KeptRecord& Decimal(double value);
  // With `digits` after the point ("12.5"), for a figure that needs no more.
  KeptRecord& Fixed(double value, int digits);
  KeptRecord& Utc(WallTime at);
  KeptRecord& Seconds(WallTime at);  // whole seconds since 1970
  KeptRecord& Link(const LinkId& link) { return Word(LinkText(link)); }
  KeptRecord& Call(const aprs::CallSign& call) { return Word(call.text()); }
  KeptRecord& Text(std::string_view text);
  // The rest of the line, as it stands; the record's last. A CR or LF in
  // it (never in what velmod keeps so) is written "?", so that the record
  // stays one line.
  KeptRecord& Rest(std::string_view text);

 private:
  void Append(std::string_view text, bool word);
  std::string& out_;
};

// The fields of one record, read in the order they were written. Each
// read names what it reads (`what`, "time heard") in its error:
// "no time heard", "the time heard \"x\" is no UTC time ...".
class KeptFields {
 public:
  explicit KeptFields(std::string_view line) : line_(line) {}

  // The next word (the keyword first), unescaped.
  base::Result<std::string> Word(std::string_view what);
  // The next word as it stands, for a reader that looks at it itself.
  std::string_view RawWord();
  // A whole number, from low to high when they are given.
  base::Result<long long> Number(std::string_view what, long long low = std::numeric_limits<long long>::min(),
                                 long long high = std::numeric_limits<long long>::max());
  // A finite decimal number ("55.5", "1e-05").
  base::Result<double> Decimal(std::string_view what);
  base::Result<WallTime> Utc(std::string_view what);
  // Whole seconds since 1970, from low to high, within what a WallTime holds.
  base::Result<WallTime> Seconds(std::string_view what, long long low = 0, long long high = kLastSecond);
  static constexpr long long kLastSecond =
      std::chrono::duration_cast<std::chrono::seconds>(WallTime::duration::max()).count();
  base::Result<LinkId> Link(std::string_view what);
  base::Result<aprs::CallSign> Call(std::string_view what);
  // The next text after its tab, unescaped.
  base::Result<std::string> Text(std::string_view what);
  // The rest of the line after one space, as it stands; none when nothing
  // is left.
  std::optional<std::string_view> Rest();
  // Nothing left of the line; words left: how many words are left before
  // its first text.
  bool AtEnd() const { return at_ >= line_.size(); }
  std::size_t WordsLeft() const;

 private:
  std::string_view line_;
  std::size_t at_ = 0;  // past the field read last: at the space or tab before the next
  bool first_ = true;
};

inline std::string_view KeptFields::RawWord() {
  if (!first_) {
    if (at_ >= line_.size() || line_[at_] != ' ') return {};
    ++at_;
  }
  first_ = false;
  std::size_t end = at_;
  while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t') ++end;
  const auto word = line_.substr(at_, end - at_);
  at_ = end;
  return word;
}

// "the time heard \"x\"": a field named with its text (sanitized, cut at
// 40 characters), as the errors above name it.
std::string NamedField(std::string_view what, std::string_view text);

// A kept file's text, a line at a time, with each line's number: comment
// ("#") and empty lines passed over, a CR before the line end dropped.
class KeptLines {
 public:
  explicit KeptLines(std::string_view text) : text_(text) {}
  // The next record; none past the last. A last line without its line end
  // was cut short (velmod was stopped while writing it): it is not given,
  // and CutLine names it.
  std::optional<std::string_view> Next();
  std::size_t number() const { return number_; }
  bool CutShort() const { return !text_.empty() && text_.back() != '\n'; }
  // "line 9 \"kept 7 2027-01-04T21:5\": no line end: the file was cut
  // short"; none when the text ends with a line end.
  std::optional<std::string> CutLine() const;
  // The line last given, named: "line 7 \"kept 1 garbage\": WHY".
  std::string Damaged(std::string_view why) const { return NamedLine(number_, line_, why); }
  // "line N \"TEXT\": WHY" for any line (its first 60 characters; an
  // empty line, or one not kept, "line N: WHY").
  static std::string NamedLine(std::size_t number, std::string_view line, std::string_view why);

 private:
  std::string_view text_;
  std::size_t at_ = 0, number_ = 0;
  std::string_view line_;
};

// The header line of a file of `name` ("velmod questions"), version n,
// its line end included; KeptVersion reads the version back from line 1,
// or says that it is not such a line.
std::string KeptHeader(std::string_view name, int version);
base::Result<int> KeptVersion(std::string_view first_line, std::string_view name);

}  // namespace velmod
