#pragma once
// Result<T>: a value or an error. Errors that reach the window are plain message strings, so the
// error side is always text; beside it an error carries a kind, for the few callers that act on
// what went wrong (a missing file, a file made by someone else first, a damaged store) instead of
// only passing the message on. Every error not made with a kind is ErrorKind::kOther.

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvex {

// What kind of failure an error is.
enum class ErrorKind : std::uint8_t {
  kOther,          // nothing a caller tells apart
  kNotFound,       // the file or folder named does not exist (ENOENT)
  kAlreadyExists,  // something exists already where a file was to be made (EEXIST)
  kStoreDamaged,   // a store file is not a database or is corrupt
  kSessionEnded,   // a server no longer knows the session a request was sent in; it did not run it
  kNoTransport,    // a server's address does not offer the transport it was reached by (an HTTP 4xx)
  kRefused,        // the user's file policy keeps the path from the agent (hidden, or kept from edits)
};

template <class T>
class Result;

// Tag that carries an error message, and its kind, into a Result.
struct Err {
  std::string message;
  ErrorKind kind = ErrorKind::kOther;

  explicit Err(std::string m, ErrorKind k = ErrorKind::kOther) : message(std::move(m)), kind(k) {}
  // The error of a failed result, passed on with its kind: `return Err(opened);`.
  template <class T>
  explicit Err(const Result<T>& failed) : Err(failed.error(), failed.error_kind()) {}
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Err e) : v_(std::in_place_index<1>, std::move(e)) {}        // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { assert(!ok()); return std::get<1>(v_).message; }
  ErrorKind error_kind() const { assert(!ok()); return std::get<1>(v_).kind; }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Err> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Err e) : error_(std::move(e)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { assert(!ok()); return error_->message; }
  ErrorKind error_kind() const { assert(!ok()); return error_->kind; }

 private:
  std::optional<Err> error_;
};

using Status = Result<void>;

}  // namespace quorvex
