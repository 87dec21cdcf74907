#include "support/fatal.h"

#include <cstdlib>
#include <string>

#include "support/diag.h"

namespace quorvex {

void fatal(std::string_view message) {
  std::string text = "fatal: ";
  text.append(message);
  text.push_back('\n');
  diag::raw(text);
  std::abort();
}

}  // namespace quorvex
