#pragma once
// Errors from errno values, worded as the system words them.

#include "support/result.h"

namespace quorvex {

// The system's description of `code` ("No such file or directory") as an error of kind
// kNotFound for ENOENT, kAlreadyExists for EEXIST and kOther for every other value.
Err os_err(int code);

}  // namespace quorvex
