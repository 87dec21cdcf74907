#include "peer/peer_auth.h"

#include <openssl/crypto.h>

#include <cstddef>

namespace quorvex::peer {
namespace {

constexpr std::string_view kBearerSchemeLower = "bearer";

bool is_header_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_header_blanks(std::string_view text) {
  while (!text.empty() && is_header_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_header_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool scheme_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  const std::string_view value = trim_header_blanks(authorization);
  if (value.size() <= kBearerSchemeLower.size() || !is_header_blank(value[kBearerSchemeLower.size()])) return std::nullopt;
  if (!scheme_equal_ignoring_case(value.substr(0, kBearerSchemeLower.size()), kBearerSchemeLower)) return std::nullopt;
  const std::string_view token = trim_header_blanks(value.substr(kBearerSchemeLower.size()));
  if (token.empty()) return std::nullopt;
  return token;
}

bool token_matches(std::string_view presented, std::string_view expected) {
  if (expected.empty()) return false;
  // The length of a token is no secret (every token is a 36-character UUID); its characters are.
  if (presented.size() != expected.size()) return false;
  return CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

}  // namespace quorvex::peer
