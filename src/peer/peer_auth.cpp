#include "peer/peer_auth.h"

#include <openssl/crypto.h>

#include <cstddef>

#include "support/text.h"

namespace quorvex::peer {
namespace {

constexpr std::string_view kBearerSchemeLower = "bearer";

bool is_header_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_header_blanks(std::string_view text) {
  while (!text.empty() && is_header_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_header_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  const std::string_view value = trim_header_blanks(authorization);
  if (value.size() <= kBearerSchemeLower.size() || !is_header_blank(value[kBearerSchemeLower.size()])) return std::nullopt;
  if (!ascii_equal_ignoring_case(value.substr(0, kBearerSchemeLower.size()), kBearerSchemeLower)) return std::nullopt;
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
