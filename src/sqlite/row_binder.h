// Binds the parameters of one row of a prepared statement in order (1, 2, ...)
// and keeps the first error, so a writer lists its values without checking
// each bind. The statement is reset first: one prepared insert serves every row.
#pragma once

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::sqlite {

class RowBinder {
 public:
  explicit RowBinder(Statement& statement) : statement_(statement) { statement_.reset(); }

  template <class T>
  RowBinder& add(const T& value) {
    if (status_.ok()) status_ = statement_.bind(++index_, value);
    return *this;
  }

  // Runs the statement once all values are bound; the first bind error otherwise.
  Status run() {
    if (!status_.ok()) return status_;
    return statement_.run();
  }

 private:
  Statement& statement_;
  Status status_;
  int index_ = 0;
};

}  // namespace quorvex::sqlite
