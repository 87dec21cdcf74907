#pragma once
// What the record fuzz targets check on every input: a broken invariant stops the run with its
// name, and a reader's failure must name where in the text it happened.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvex::fuzz {

[[noreturn]] inline void broken(const char* what, std::string_view detail) {
  std::fprintf(stderr, "invariant broken: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline bool ends_with_position(const std::string& error) {
  const std::size_t at = error.rfind(" at line ");
  return at != std::string::npos && error.find(" column ", at) != std::string::npos;
}

}  // namespace quorvex::fuzz
