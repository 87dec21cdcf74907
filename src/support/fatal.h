#pragma once
// Fatal internal errors: a broken invariant the program cannot go on from.
// Writes "fatal: <message>" to standard error and aborts the process.

#include <string_view>

namespace quorvex {

[[noreturn]] void fatal(std::string_view message);

}  // namespace quorvex
