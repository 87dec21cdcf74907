#pragma once
// Makes minisign key pairs and signatures for tests (Ed25519 through
// OpenSSL), in the same file forms the updater reads.

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/base64.h"

namespace quorvex::plugins::updater::test {

// How a signature is made, including deliberate faults.
struct Tampering {
  bool prehashed = true;                                 // "ED" form; false: "Ed"
  std::string trusted_comment = "timestamp:1700000000\tfile:quorvex";
  std::string signed_trusted_comment;                    // when set, the global signature covers this instead
  const std::array<std::uint8_t, 8>* claimed_key_id = nullptr;  // written instead of the real id
};

class MinisignSigner {
 public:
  MinisignSigner() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr) throw std::runtime_error("Ed25519 key generation failed");
    key_.reset(key);
    std::size_t length = public_key_.size();
    if (EVP_PKEY_get_raw_public_key(key, public_key_.data(), &length) != 1) throw std::runtime_error("no public key");
    if (RAND_bytes(key_id_.data(), static_cast<int>(key_id_.size())) != 1) throw std::runtime_error("no random");
  }

  const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }
  void set_key_id(const std::array<std::uint8_t, 8>& id) { key_id_ = id; }

  std::string public_key_file() const {
    return "untrusted comment: minisign public key\n" +
           base64_encode("Ed" + bytes(key_id_) + bytes(public_key_)) + "\n";
  }
  std::string public_key_base64() const { return base64_encode(public_key_file()); }


  std::string signature_file(std::string_view data, const Tampering& how = {}) const {
    const std::string message = how.prehashed ? blake2b512(data) : std::string(data);
    const std::string signature = sign(message);
    const std::string comment_signed =
        how.signed_trusted_comment.empty() ? how.trusted_comment : how.signed_trusted_comment;
    const std::string global = sign(signature + comment_signed);
    const auto& id = how.claimed_key_id ? *how.claimed_key_id : key_id_;
    return "untrusted comment: signature from minisign secret key\n" +
           base64_encode(std::string(how.prehashed ? "ED" : "Ed") + bytes(id) + signature) + "\n" +
           "trusted comment: " + how.trusted_comment + "\n" + base64_encode(global) + "\n";
  }
  std::string signature_base64(std::string_view data, const Tampering& how = {}) const {
    return base64_encode(signature_file(data, how));
  }

 private:
  struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };

  template <std::size_t N>
  static std::string bytes(const std::array<std::uint8_t, N>& data) {
    return std::string(reinterpret_cast<const char*>(data.data()), N);
  }

  static std::string blake2b512(std::string_view data) {
    unsigned char digest[64];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1) {
      throw std::runtime_error("BLAKE2b-512 failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof(signature);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return std::string(reinterpret_cast<const char*>(signature), length);
  }

  std::unique_ptr<EVP_PKEY, KeyDeleter> key_;
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace quorvex::plugins::updater::test
