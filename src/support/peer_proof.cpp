#include "support/peer_proof.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "support/fatal.h"
#include "support/sha256.h"

namespace quorvex {

bool is_peer_proof_nonce(std::string_view nonce) {
  if (nonce.size() < 32 || nonce.size() > 128) return false;
  for (const char c : nonce) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string peer_token_proof(std::string_view token, std::string_view nonce) {
  return hmac_sha256_hex(token, "quorvex peer proof\n" + std::string(nonce));
}

std::string new_peer_proof_nonce() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) fatal("the system's random source gave nothing");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string nonce;
  for (const unsigned char byte : bytes) {
    nonce.push_back(kHex[byte >> 4]);
    nonce.push_back(kHex[byte & 0x0f]);
  }
  return nonce;
}

bool peer_proofs_match(std::string_view presented, std::string_view expected) {
  if (expected.empty()) return false;
  unsigned char differ = presented.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    differ |= static_cast<unsigned char>(presented[i] ^ expected[i % expected.size()]);
  }
  return differ == 0;
}

}  // namespace quorvex
