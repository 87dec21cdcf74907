#pragma once
// Makes minisign key pairs and signatures for tests (Ed25519 through
// OpenSSL), in the same file forms the updater reads, byte for byte as
// minisign 0.11 writes them (minisign_test.cpp checks that against minisign).

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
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
  // The key of an unencrypted minisign secret key file (`minisign -G -W`): base64 of "Ed", no key
  // derivation ("\0\0"), "B2", the unused salt and limits (48 bytes), the key id (8), the secret key
  // (its 32-byte seed, then the public key) and a checksum (32).
  static MinisignSigner from_secret_key_file(std::string_view file_text) {
    const std::size_t line = file_text.find('\n');
    std::string_view key_line = file_text.substr(line + 1);
    key_line = key_line.substr(0, key_line.find('\n'));
    const auto bytes = base64_decode(key_line);
    if (!bytes || bytes->size() != 158 || bytes->compare(0, 6, std::string("Ed\0\0B2", 6)) != 0) {
      throw std::runtime_error("not an unencrypted minisign secret key file");
    }
    MinisignSigner signer(std::string_view(*bytes).substr(62, 32));
    for (std::size_t i = 0; i < 8; ++i) signer.key_id_[i] = static_cast<std::uint8_t>((*bytes)[54 + i]);
    return signer;
  }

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
    static const char* digits = "0123456789ABCDEF";
    std::string id_text;  // the id as a little-endian number without leading zeros, as minisign shows it
    for (std::size_t i = key_id_.size(); i-- > 0;) {
      id_text.push_back(digits[key_id_[i] >> 4]);
      id_text.push_back(digits[key_id_[i] & 15]);
    }
    id_text.erase(0, std::min(id_text.find_first_not_of('0'), id_text.size() - 1));
    return "untrusted comment: minisign public key " + id_text + "\n" +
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
  // A release package's signature, whose trusted comment names its file and version as the updater asks.
  std::string release_signature_base64(std::string_view data, std::string_view file, std::string_view version,
                                       Tampering how = {}) const {
    how.trusted_comment = "timestamp:1700000000\tfile:" + std::string(file) + "\tversion:" + std::string(version);
    return signature_base64(data, how);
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

  explicit MinisignSigner(std::string_view seed) {
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    if (key == nullptr) throw std::runtime_error("not an Ed25519 secret key");
    key_.reset(key);
    std::size_t length = public_key_.size();
    if (EVP_PKEY_get_raw_public_key(key, public_key_.data(), &length) != 1) throw std::runtime_error("no public key");
  }

  std::unique_ptr<EVP_PKEY, KeyDeleter> key_;
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace quorvex::plugins::updater::test
