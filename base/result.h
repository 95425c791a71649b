// The one way a function of this system reports failure: it returns a
// Result<T> (a value or an Error) or a Status (nothing or an Error). The
// error's message is complete for the operator: it names the file or value
// and says what is wrong, so whoever shows it adds nothing but context.
// Exceptions are left for what no caller can handle (std::bad_alloc, a
// broken invariant); each program's main catches them.
#pragma once

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// What kind of failure an error is, for code that decides by it (and
// tests that check it) rather than by its words, as LevelDB's Status does.
enum class ErrorKind {
  Failed,       // none of the others
  Invalid,      // a value or a file's content is wrong: the operator mends it
  NotFound,     // a file, device or name that is not there
  Io,           // the system failed or refused (an errno)
  Unavailable,  // a link or peer that cannot take it now: later it may
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Failed)
      : message_(std::move(message)), kind_(kind) {}
  // "<what>: <action>: <strerror(err)>", e.g. "rcommand/qth.dat: cannot open: Permission denied".
  static Error FromErrno(const std::string& what, const std::string& action, int err) {
    return Error(what + ": " + action + ": " + std::strerror(err),
                 err == ENOENT || err == ENXIO || err == ENODEV ? ErrorKind::NotFound : ErrorKind::Io);
  }
  static Error Invalid(std::string message) { return Error(std::move(message), ErrorKind::Invalid); }
  static Error Unavailable(std::string message) { return Error(std::move(message), ErrorKind::Unavailable); }
  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }
  // The same failure with context in front: "<context>: <message>".
  Error Within(const std::string& context) const { return Error(context + ": " + message_, kind_); }

 private:
  std::string message_;
  ErrorKind kind_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error error) : value_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return value_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(value_); }
  const T& value() const& { return std::get<0>(value_); }
  T&& value() && { return std::get<0>(std::move(value_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(value_); }

 private:
  std::variant<T, Error> value_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;
inline Status Ok() { return {}; }

}  // namespace base
