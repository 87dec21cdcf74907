#include "support/diag.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace quorvex::diag {
namespace {

void write_all(std::string_view text) {
  // One write normally carries the whole line; the loop only covers a short
  // write to a full pipe or an interrupted call.
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void line(std::string_view tag, std::string_view message) {
  std::string text;
  text.reserve(tag.size() + message.size() + 1);
  text.append(tag);
  text.append(message);
  std::replace(text.begin() + static_cast<std::ptrdiff_t>(tag.size()), text.end(), '\n', ' ');
  text.push_back('\n');
  write_all(text);
}

void raw(std::string_view text) { write_all(text); }

}  // namespace quorvex::diag
