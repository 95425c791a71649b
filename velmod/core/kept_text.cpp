/*
 * Turns values into the words and texts of a kept record and back again, and refuses a field that
 * does not read whole. KeptRecord writes: each call appends a separator and one field to the
 * caller's string, and escaping keeps separators out of words and texts. Reading starts with
 * KeptLines, which hands out one complete line at a time; KeptFields then walks that line with a
 * position that only moves forward, so fields must be asked for in the order they were written.
 * Lines, raw words and rests are views into the caller's text, which must outlive them.
 */
#include "velmod/core/kept_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/sanitized.h"
#include "base/whole_number.h"

namespace velmod {
namespace {

// The % is escaped as well, or a literal "%20" in a word would read back as a space.
bool Special(char c, bool space) { return c == '%' || c == '\t' || c == '\r' || c == '\n' || (space && c == ' '); }

void AppendEscaped(std::string& out, std::string_view text, bool space) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Most words hold nothing to escape: a call, a number, a link.
  if (std::none_of(text.begin(), text.end(), [space](char c) { return Special(c, space); })) {
    out.append(text);
    return;
  }
  for (const char c : text) {
    if (Special(c, space)) {
      // A tab, byte 9, becomes "%09": the high four bits pick the first digit, the low four the
      // second.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename Number>
bool Whole(std::string_view text, Number& value) {
  // from_chars takes no leading space or plus sign and fails on empty or overflowing text;
  // comparing its end refuses trailing characters, so "12x" is no number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string EscapedWord(std::string_view word) {
  std::string out;
  AppendEscaped(out, word, true);
  return out;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, false);
  return out;
}

void KeptRecord::Append(std::string_view text, bool word) { AppendEscaped(out_, text, word); }

std::string Unescaped(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two hex digits must follow the %, or it stays as it stands: "50%" reads back as "50%".
    const int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string UtcText(WallTime at) {
  using namespace std::chrono;
  // Rounded down rather than toward zero, so that half a second before 1970 is 23:59:59 of the day
  // before and the time of day never goes negative.
  const auto seconds = floor<std::chrono::seconds>(at);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss time{seconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<WallTime> ParseUtc(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char zone = 0;
  int used = 0;
  const std::string copy(text);
  // %n stores how far sscanf read and is not among the 7 conversions counted. With the length
  // check it refuses a one-digit month, or anything after the Z. A leap second (60) is refused
  // too.
  if (copy.size() != 20 ||
      std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &zone, &used) != 7 ||
      used != 20 || zone != 'Z' || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Refuses a day the calendar does not have, such as 30 February.
  if (!date.ok()) return std::nullopt;
  return WallTime(sys_days{date} + hours{h} + minutes{mi} + seconds{s});
}

KeptRecord& KeptRecord::Word(std::string_view word) {
  out_ += ' ';
  Append(word, true);
  return *this;
}

KeptRecord& KeptRecord::Number(long long number) {
  // Holds the longest long long, 19 digits and a sign. to_chars writes no ending zero, so the
  // pointer it returns bounds what is appended.
  char buffer[24];
  out_ += ' ';
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
  return *this;
}

KeptRecord& KeptRecord::Decimal(double value) {
  char buffer[32];
  out_ += ' ';
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  return *this;
}

KeptRecord& KeptRecord::Fixed(double value, int digits) {
  char buffer[64];
  out_ += ' ';
  // Rounds to the digits asked for: 12.46 with one digit is written "12.5".
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits).ptr);
  return *this;
}

KeptRecord& KeptRecord::Utc(WallTime at) { return Word(UtcText(at)); }

KeptRecord& KeptRecord::Seconds(WallTime at) {
  return Number(std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

KeptRecord& KeptRecord::Text(std::string_view text) {
  out_ += '\t';
  Append(text, false);
  return *this;
}

KeptRecord& KeptRecord::Rest(std::string_view text) {
  out_ += ' ';
  // Nothing else is escaped, so a tab or % stays, and a field written after this one could not be
  // told from it.
  for (const char c : text) out_ += c == '\r' || c == '\n' ? '?' : c;
  return *this;
}

std::string NamedField(std::string_view what, std::string_view text) {
  return "the " + std::string(what) + " \"" + base::Sanitized(text.substr(0, 40)) + "\"";
}

base::Result<std::string> KeptFields::Word(std::string_view what) {
  const auto word = RawWord();
  // An empty word counts as missing, so an empty string written with KeptRecord::Word does not
  // read back here.
  if (word.empty()) return base::Error("no " + std::string(what));
  return Unescaped(word);
}

base::Result<long long> KeptFields::Number(std::string_view what, long long low, long long high) {
  const auto word = RawWord();
  if (word.empty()) return base::Error("no " + std::string(what));
  long long value = 0;
  // "-0" parses as 0 and would pass a low of 0, hence the look at the sign.
  if (!Whole(word, value) || value < low || value > high || (word[0] == '-' && low >= 0)) {
    const bool bounded = low != std::numeric_limits<long long>::min() || high != std::numeric_limits<long long>::max();
    return base::Error(NamedField(what, word) + " is not a whole number" +
                       (bounded ? " from " + std::to_string(low) + " to " + std::to_string(high) : ""));
  }
  return value;
}

base::Result<double> KeptFields::Decimal(std::string_view what) {
  const auto word = RawWord();
  if (word.empty()) return base::Error("no " + std::string(what));
  double value = 0;
  // from_chars also reads "inf" and "nan", which are refused here.
  if (!Whole(word, value) || !std::isfinite(value)) return base::Error(NamedField(what, word) + " is no number");
  return value;
}

base::Result<WallTime> KeptFields::Utc(std::string_view what) {
  const auto word = RawWord();
  if (word.empty()) return base::Error("no " + std::string(what));
  const auto at = ParseUtc(word);
  if (!at) return base::Error(NamedField(what, word) + " is no UTC time (YYYY-MM-DDTHH:MM:SSZ)");
  return *at;
}

base::Result<WallTime> KeptFields::Seconds(std::string_view what, long long low, long long high) {
  // The caller's range is narrowed to what a WallTime holds, since the conversion to the clock's
  // finer ticks below would overflow beyond it.
  const auto seconds = Number(what, std::max(low, -kLastSecond), std::min(high, kLastSecond));
  if (!seconds) return seconds.error();
  return WallTime(std::chrono::seconds(*seconds));
}

base::Result<LinkId> KeptFields::Link(std::string_view what) {
  const auto word = RawWord();
  if (word.empty()) return base::Error("no " + std::string(what));
  // Read without unescaping: LinkText writes no character that a word escapes.
  const auto link = ParseLinkText(word);
  if (!link) return base::Error(NamedField(what, word) + " is no link (radio, radio:PORT, tncN[:PORT] or APRS-IS)");
  return *link;
}

base::Result<aprs::CallSign> KeptFields::Call(std::string_view what) {
  const auto word = RawWord();
  if (word.empty()) return base::Error("no " + std::string(what));
  // Unescaped builds a new string, so it is called only for a word that holds a %.
  const auto call = word.find('%') == std::string_view::npos ? aprs::CallSign::Parse(word)
                                                             : aprs::CallSign::Parse(Unescaped(word));
  if (!call) return base::Error(NamedField(what, word) + " is no call sign");
  return *call;
}

base::Result<std::string> KeptFields::Text(std::string_view what) {
  // The words before the first text are passed over.
  const std::size_t tab = line_.find('\t', at_);
  if (tab == std::string_view::npos) return base::Error("no " + std::string(what));
  const std::size_t end = std::min(line_.find('\t', tab + 1), line_.size());
  first_ = false;
  // Left at the next tab, where the next call starts its search: a line of "k", tab, "a b", tab,
  // "c" gives "a b", then "c".
  at_ = end;
  return Unescaped(line_.substr(tab + 1, end - tab - 1));
}

std::optional<std::string_view> KeptFields::Rest() {
  if (!first_) {
    // A single space at the line's end counts as nothing left, and so does standing at a tab. A
    // reader that has read nothing yet skips this and gets the whole line.
    if (at_ + 1 >= line_.size() || line_[at_] != ' ') return std::nullopt;
    ++at_;
  }
  first_ = false;
  const auto rest = line_.substr(at_);
  at_ = line_.size();
  return rest;
}

std::size_t KeptFields::WordsLeft() const {
  const auto words = line_.substr(std::min(at_, line_.size()), line_.find('\t', at_) - std::min(at_, line_.size()));
  if (words.empty()) return 0;
  std::size_t count = 0;
  for (const char c : words) count += c == ' ';
  // Once a word is read, each one left has its space before it, so the spaces are the count; on an
  // unread line the first has none. "a b c" gives 3, and 2 after "a" is read.
  return first_ ? count + 1 : count;
}

std::optional<std::string_view> KeptLines::Next() {
  while (at_ < text_.size()) {
    const std::size_t end = text_.find('\n', at_);
    // at_ stays where it is, so every later call returns none as well.
    if (end == std::string_view::npos) return std::nullopt;
    line_ = text_.substr(at_, end - at_);
    at_ = end + 1;
    // Counted before comments and empty lines are passed over, so the number is the line's place
    // in the file.
    ++number_;
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    if (!line_.empty() && line_[0] != '#') return line_;
  }
  return std::nullopt;
}

std::optional<std::string> KeptLines::CutLine() const {
  if (!CutShort()) return std::nullopt;
  const std::size_t start = text_.rfind('\n') == std::string_view::npos ? 0 : text_.rfind('\n') + 1;
  const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
  return NamedLine(lines + 1, text_.substr(start), "no line end: the file was cut short");
}

std::string KeptLines::NamedLine(std::size_t number, std::string_view line, std::string_view why) {
  const std::string shown = line.empty() ? "" : " \"" + base::Sanitized(line.substr(0, 60)) + "\"";
  return "line " + std::to_string(number) + shown + ": " + std::string(why);
}

std::string KeptHeader(std::string_view name, int version) {
  return std::string(name) + " " + std::to_string(version) + "\n";
}

base::Result<int> KeptVersion(std::string_view first_line, std::string_view name) {
  int version = 0;
  const std::string prefix = std::string(name) + " ";
  // The line must come without its line end, as KeptLines gives it, because Whole refuses trailing
  // characters. "velmod questions 2" gives 2; version 0 is refused.
  if (!first_line.starts_with(prefix) || !Whole(first_line.substr(prefix.size()), version) || version < 1) {
    return base::Error("line 1 is not \"" + std::string(name) + " VERSION\": not velmod's file");
  }
  return version;
}

}  // namespace velmod
