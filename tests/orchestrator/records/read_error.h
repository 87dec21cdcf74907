#pragma once
// The error text of a failed read, or "<ok>" for a read that succeeded, for tables of reading cases.

#include <string>

#include "support/result.h"

namespace quorvex::orchestrator {

template <class T>
std::string error_of(const Result<T>& read) {
  return read.ok() ? "<ok>" : read.error();
}

}  // namespace quorvex::orchestrator
