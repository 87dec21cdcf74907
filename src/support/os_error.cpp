#include "support/os_error.h"

#include <cerrno>
#include <cstring>

namespace quorvex {

Err os_err(int code) {
  ErrorKind kind = ErrorKind::kOther;
  if (code == ENOENT) kind = ErrorKind::kNotFound;
  if (code == EEXIST) kind = ErrorKind::kAlreadyExists;
  return Err(std::strerror(code), kind);
}

}  // namespace quorvex
