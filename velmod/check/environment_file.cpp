/*
 * Parses an environment file one character at a time with a small state machine. Read feeds each
 * character to Step, which gathers a name and a value and calls Push where an assignment ends;
 * Push sorts it into the accepted or the ignored ones. Read then finishes whatever the end of the
 * text left open. A Reader holds the state of one text and gives its result away, so
 * ParseEnvironmentFile makes a new one for each call.
 */
#include "velmod/check/environment_file.h"

#include <cctype>

#include "base/cp1252.h"
#include "base/utf8.h"

namespace velmod_runtime {
namespace {

bool IsNewline(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsNewline(c); }

bool IsUtf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = base::DecodeUtf8(text, i, cp);
    // A length of 0 marks bytes that do not decode; going on with it would also leave i where it
    // is and loop forever.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// PreValue is both the start of a value and the state after a closing quote, so quoted and bare
// pieces join and the blanks between them go: "a" b gives ab.
enum class State { PreKey, Key, PreValue, Value, ValueEscape, Single, Double, DoubleEscape, Comment, CommentEscape };

class Reader {
 public:
  EnvironmentFileText Read(std::string_view text) {
    for (const char c : text) {
      Step(c);
      // Counted after Step, so a line end still belongs to the line it closes. Only "\n" counts;
      // in "\r\n" the "\r" ends the assignment and the "\n" is then skipped as a blank.
      if (c == '\n') ++line_;
    }
    // A last line without a line end gets the same trimming and Push as any other, and an unclosed
    // quote keeps what it gathered. A name still waiting for its "=" is dropped.
    if (state_ == State::Value) value_.resize(value_end_);
    if (state_ == State::PreValue || state_ == State::Value || state_ == State::ValueEscape ||
        state_ == State::Single || state_ == State::Double || state_ == State::DoubleEscape) {
      Push();
    }
    return std::move(out_);
  }

 private:
  void Step(char c) {
    switch (state_) {
      case State::PreKey:
        if (c == '#' || c == ';') {
          state_ = State::Comment;
        } else if (!IsBlank(c)) {
          state_ = State::Key;
          key_.assign(1, c);
          key_end_ = 1;
          start_ = line_;
        }
        break;
      case State::Key:
        if (IsNewline(c)) {
          state_ = State::PreKey;  // a line without "=": nothing
        } else if (c == '=') {
          state_ = State::PreValue;
          // Cuts the blanks between the name and "=": for "NAME =x" key_ is 5 long and key_end_ is
          // 4.
          key_.resize(key_end_);
          value_.clear();
          value_end_ = 0;
        } else {
          key_ += c;
          if (!IsBlank(c)) key_end_ = key_.size();
        }
        break;
      case State::PreValue:
        if (IsNewline(c)) {
          state_ = State::PreKey;
          Push();
        } else if (c == '\'') {
          state_ = State::Single;
        } else if (c == '"') {
          state_ = State::Double;
        } else if (c == '\\') {
          state_ = State::ValueEscape;
        } else if (!IsBlank(c)) {
          state_ = State::Value;
          Keep(c);
        }
        break;
      case State::Value:
        if (IsNewline(c)) {
          state_ = State::PreKey;
          value_.resize(value_end_);
          Push();
        } else if (c == '\\') {
          state_ = State::ValueEscape;
        } else {
          value_ += c;
          // Blanks are added at once but value_end_ waits for the next other character. "a b" with
          // two blanks after it is 5 long with value_end_ 3, so the inner blank stays and the last
          // two are cut.
          if (!IsBlank(c)) value_end_ = value_.size();
        }
        break;
      case State::ValueEscape:
        state_ = State::Value;
        if (!IsNewline(c)) Keep(c);  // a line end after it: the line goes on
        break;
      case State::Single:
        if (c == '\'') {
          state_ = State::PreValue;
        } else {
          Keep(c);
        }
        break;
      case State::Double:
        if (c == '"') {
          state_ = State::PreValue;
        } else if (c == '\\') {
          state_ = State::DoubleEscape;
        } else {
          Keep(c);
        }
        break;
      case State::DoubleEscape:
        state_ = State::Double;
        // Within double quotes the backslash goes only before these four; before a line feed both
        // vanish, and before anything else both stay, so \n remains a backslash and an n.
        if (c == '"' || c == '\\' || c == '`' || c == '$') {
          Keep(c);
        } else if (c != '\n') {
          Keep('\\');
          Keep(c);
        }
        break;
      case State::Comment:
        if (c == '\\') {
          state_ = State::CommentEscape;
        } else if (IsNewline(c)) {
          state_ = State::PreKey;
        }
        break;
      case State::CommentEscape:
        state_ = State::Comment;  // a comment ending in a backslash goes on too
        break;
    }
  }
  // A character of the value that trailing blanks never drop.
  void Keep(char c) {
    value_ += c;
    value_end_ = value_.size();
  }
  void Push() {
    EnvironmentAssignment assignment{key_, value_, start_};
    // Tested before the name check, which would refuse these bytes too but with a less telling
    // reason. Each branch that ignores an assignment adds to both lists, so an index means the
    // same entry in each.
    if (key_.starts_with(base::Utf8ByteOrderMark)) {
      out_.ignored.push_back(std::move(assignment));
      out_.why_ignored.push_back("the file begins with a byte order mark, which systemd takes as part of the name");
    } else if (!IsVariableName(key_)) {
      out_.ignored.push_back(std::move(assignment));
      out_.why_ignored.push_back("\"" + key_ + "\" is no variable's name (letters, digits and \"_\")");
    } else if (!IsUtf8(value_)) {
      out_.ignored.push_back(std::move(assignment));
      out_.why_ignored.push_back("its value is not UTF-8");
    } else {
      out_.assignments.push_back(std::move(assignment));
    }
  }

  State state_ = State::PreKey;
  std::string key_, value_;
  std::size_t key_end_ = 0, value_end_ = 0;  // past the last character that is no trailing blank
  std::size_t line_ = 1, start_ = 1;
  EnvironmentFileText out_;
};

}  // namespace

bool IsVariableName(std::string_view name) {
  // The cast matters: a negative char passed to isdigit or isalnum is undefined behaviour.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

EnvironmentFileText ParseEnvironmentFile(std::string_view text) { return Reader().Read(text); }

}  // namespace velmod_runtime
