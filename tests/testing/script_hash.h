#pragma once
// The content-security hash text of a script: "'sha256-<base64 of the digest>'".
// Computed here with OpenSSL so tests check the product's own hashing.

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstddef>
#include <string>

namespace quorvex::testing {

inline std::string script_hash(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char encoded[64];
  int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

}  // namespace quorvex::testing
