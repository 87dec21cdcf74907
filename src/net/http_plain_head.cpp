#include "net/http_plain_head.h"

#include <array>
#include <cstring>
#include <functional>

#include "net/http_request_head.h"
#include "support/text.h"

namespace quorvex::net {
namespace {

constexpr std::string_view kRequestStart = "GET ";
constexpr std::string_view kVersionEnd = " HTTP/1.1\r\n";

// The field names whose presence sends the head to the parser: they frame a body, ask for the
// connection to end or change, or ask for an interim answer.
constexpr std::array<std::string_view, 7> kSteeringFields{
    "content-length", "transfer-encoding", "connection", "expect", "upgrade", "te", "keep-alive",
};

constexpr bool token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Each byte's classes, looked up once a byte.
enum CharClass : unsigned char { kTokenChar = 1, kValueChar = 2, kTargetChar = 4 };

constexpr std::array<unsigned char, 256> kCharClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned c = 0; c < 256; ++c) {
    unsigned char found = 0;
    if (token_char(static_cast<unsigned char>(c))) found |= kTokenChar;
    if (c == '\t' || (c >= 0x20 && c <= 0x7e)) found |= kValueChar;
    if (c > 0x20 && c <= 0x7e) found |= kTargetChar;
    classes[c] = found;
  }
  return classes;
}();

// Whether every byte of `text` is of class `wanted`.
bool all_of_class(std::string_view text, CharClass wanted) {
  unsigned char every = wanted;
  for (const char c : text) every &= kCharClasses[static_cast<unsigned char>(c)];
  return every != 0;
}

bool is_white(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_field_white(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  return text;
}

// `text` moved from `from` to `to` when it lies within the `size` bytes at `from`, as it is otherwise.
std::string_view moved_text(std::string_view text, const char* from, std::size_t size, const char* to) {
  const std::less<const char*> before;
  if (before(text.data(), from) || !before(text.data(), from + size)) return text;
  return std::string_view(to + (text.data() - from), text.size());
}

bool steers_connection(std::string_view name) {
  // No steering name is shorter than two letters or longer than seventeen.
  if (name.size() < 2 || name.size() > 17) return false;
  for (std::string_view steering : kSteeringFields) {
    if (name.size() == steering.size() && ascii_equal_ignoring_case(name, steering)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::size_t> read_plain_get_head(std::string_view bytes, std::size_t max_head_bytes,
                                               HttpHeadView& view) {
  if (!bytes.starts_with(kRequestStart)) return std::nullopt;
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  const std::size_t head_bytes = end + 4;
  if (head_bytes > max_head_bytes) return std::nullopt;
  const std::string_view head = bytes.substr(0, end + 2);  // every line with its CRLF

  const std::size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end + 2);
  if (!line.ends_with(kVersionEnd)) return std::nullopt;
  const std::string_view target =
      line.substr(kRequestStart.size(), line.size() - kRequestStart.size() - kVersionEnd.size());
  if (target.empty() || target.front() != '/') return std::nullopt;
  if (!all_of_class(target, kTargetChar)) return std::nullopt;

  view.method = kRequestStart.substr(0, 3);
  view.target = target;
  view.headers.clear();
  std::size_t hosts = 0;
  std::size_t at = line.size();
  while (at < head.size()) {
    const std::size_t next = head.find("\r\n", at);
    const std::string_view field = head.substr(at, next - at);
    at = next + 2;
    const std::size_t colon = field.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = field.substr(0, colon);
    if (!all_of_class(name, kTokenChar)) return std::nullopt;
    const std::string_view value = field.substr(colon + 1);
    if (!all_of_class(value, kValueChar)) return std::nullopt;
    if (steers_connection(name)) return std::nullopt;
    const std::string_view trimmed = trim_field_white(value);
    if (name.size() == 4 && ascii_equal_ignoring_case(name, "host")) {
      if (!is_request_authority(trimmed)) return std::nullopt;  // the server's own check refuses it
      ++hosts;
    }
    view.headers.push_back(HttpHeaderView{name, trimmed});
  }
  if (hosts != 1) return std::nullopt;
  return head_bytes;
}

std::optional<std::size_t> PlainHeadReader::read(std::string_view bytes, std::size_t max_head_bytes) {
  // The head ends at the first blank line, which the kept bytes have only at their end: bytes that
  // begin with them begin with the same head, read alike.
  const std::size_t kept = bytes_.size();
  if (kept > 0 && kept <= max_head_bytes && bytes.size() >= kept && std::memcmp(bytes.data(), bytes_.data(), kept) == 0) {
    return kept;
  }
  const std::optional<std::size_t> head_bytes = read_plain_get_head(bytes, max_head_bytes, view_);
  if (!head_bytes) {
    bytes_.clear();
    return std::nullopt;
  }
  bytes_.assign(bytes.data(), *head_bytes);
  const char* from = bytes.data();
  view_.method = moved_text(view_.method, from, *head_bytes, bytes_.data());
  view_.target = moved_text(view_.target, from, *head_bytes, bytes_.data());
  for (HttpHeaderView& field : view_.headers) {
    field.name = moved_text(field.name, from, *head_bytes, bytes_.data());
    field.value = moved_text(field.value, from, *head_bytes, bytes_.data());
  }
  return head_bytes;
}

}  // namespace quorvex::net
