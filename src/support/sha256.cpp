#include "support/sha256.h"

#include <array>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "support/fatal.h"

namespace quorvex {
namespace {

std::string hex_of(const unsigned char* digest, unsigned int length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return hex_of(digest.data(), length);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes, message.size(), digest.data(), &length) ==
      nullptr) {
    fatal("HMAC-SHA256 is not available from OpenSSL");
  }
  return hex_of(digest.data(), length);
}

namespace {

// The algorithm fetched once for the process: a fetch looks the algorithm up among the providers under a
// lock, which cost a hasher made for one short text more than its hashing. Each hasher holds a reference.
evp_md_st* fetched_sha256() {
  static evp_md_st* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm == nullptr || EVP_MD_up_ref(algorithm) != 1) return nullptr;
  return algorithm;
}

}  // namespace

Sha256::Sha256() : algorithm_(fetched_sha256()), context_(EVP_MD_CTX_new()) {
  if (algorithm_ == nullptr || context_ == nullptr) fatal("SHA-256 is not available from OpenSSL");
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(context_);
  EVP_MD_free(algorithm_);
}

void Sha256::start() {
  if (started_) return;
  if (EVP_DigestInit_ex2(context_, algorithm_, nullptr) != 1) fatal("SHA-256 digest could not start");
  started_ = true;
}

Sha256& Sha256::add(std::string_view bytes) {
  start();
  if (!bytes.empty() && EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) {
    fatal("SHA-256 digest could not take its input");
  }
  return *this;
}

std::string Sha256::hex() {
  start();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1) fatal("SHA-256 digest could not end");
  started_ = false;
  return hex_of(digest.data(), length);
}

}  // namespace quorvex
