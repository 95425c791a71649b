// The one way a function of this system reports failure: it returns a
// Result<T> (a value or an Error) or a Status (nothing or an Error). The
// error's message is complete for the operator: it names the file or value
// and says what is wrong, so whoever shows it adds nothing but context.
// Exceptions are left for what no caller can handle (std::bad_alloc, a
// broken invariant); each program's main catches them.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  // "<what>: <action>: <strerror(err)>", e.g. "rcommand/qth.dat: cannot open: Permission denied".
  static Error FromErrno(const std::string& what, const std::string& action, int err) {
    return Error(what + ": " + action + ": " + std::strerror(err));
  }
  const std::string& message() const { return message_; }
  // The same failure with context in front: "<context>: <message>".
  Error Within(const std::string& context) const { return Error(context + ": " + message_); }

 private:
  std::string message_;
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
