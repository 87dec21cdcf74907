#include "http/http_text.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "http/http_client.h"

namespace quorvex::http::detail {

std::string_view trim_header_text(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace quorvex::http::detail

namespace quorvex::http {

// Declared with the client (http_client.h); kept here, apart from the transfers, so that text-only
// users (the stream parser's fuzz target) need not link them.
std::string byte_count_text(std::size_t bytes) {
  constexpr std::size_t kKib = 1024;
  constexpr std::size_t kMib = kKib * 1024;
  if (bytes != 0 && bytes % kMib == 0) return std::to_string(bytes / kMib) + " MiB";
  if (bytes != 0 && bytes % kKib == 0) return std::to_string(bytes / kKib) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace quorvex::http
