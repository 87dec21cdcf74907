#pragma once
// The outcome of one step of reading a record: success, or one error text.
//
// Reading from JSON text also reports where it stopped (" at line L column C"). The position is
// attached once, by the innermost reader that was at work when the error came up: an error in a
// field's value points at that value, while an error that a record raises itself (a missing,
// repeated or unknown field, a short array) points at the end of that record. Errors of the value
// form never carry a position.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace quorvex::records {

// Line and column of a place in JSON text, both counted from 1 (column 0: before the first byte
// of the line). Columns count bytes.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};

class [[nodiscard]] ReadStatus {
 public:
  ReadStatus() = default;  // success

  static ReadStatus failure(std::string message) {
    ReadStatus status;
    status.failure_.emplace(Failure{std::move(message), std::nullopt});
    return status;
  }
  static ReadStatus failure_at(std::string message, TextPosition at) {
    ReadStatus status;
    status.failure_.emplace(Failure{std::move(message), at});
    return status;
  }

  bool ok() const { return !failure_.has_value(); }
  const std::string& message() const { return failure_->message; }
  bool has_position() const { return failure_ && failure_->position.has_value(); }
  const std::optional<TextPosition>& position() const { return failure_->position; }

  // Gives a failure without a position this one; success and positioned failures stay as they are.
  ReadStatus located(TextPosition at) && {
    if (failure_ && !failure_->position) failure_->position = at;
    return std::move(*this);
  }

  // The whole error text: the message, then " at line L column C" when a position is known.
  std::string text() const;

 private:
  struct Failure {
    std::string message;
    std::optional<TextPosition> position;
  };
  std::optional<Failure> failure_;
};

}  // namespace quorvex::records

// Returns from the enclosing function when a reading step fails.
#define RECORDS_TRY(expr)                          \
  do {                                             \
    if (auto records_try_status_ = (expr); !records_try_status_.ok()) return records_try_status_; \
  } while (false)
