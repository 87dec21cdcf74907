#pragma once
// Verification of minisign signatures (Ed25519), the form in which update
// packages are signed.
//
// Public key file text:   "untrusted comment: ..."  LF  base64("Ed" || key id (8) || public key (32))
// Signature file text:    "untrusted comment: ..."  LF  base64(algorithm (2) || key id (8) || signature (64))
//                         LF  "trusted comment: <text>"  LF  base64(global signature (64))
// The algorithm is "Ed" (the signature covers the data itself) or "ED" (it
// covers the BLAKE2b-512 hash of the data). The global signature covers
// signature || <text> and so vouches for the trusted comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::plugins::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// The key id as minisign shows it: the id read as a little-endian number, in
// upper-case hex digits without leading zeros.
std::string key_id_text(const MinisignKeyId& id);

// Checks the key id, the signature over `data` and the global signature.
// Every failure text starts with "signature verification failed".
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

// The updater's form: both arguments are base64 of the file texts. The
// answer is the trusted comment, which the global signature vouches for.
Result<std::string> verify_minisign_base64(std::string_view public_key_base64, std::string_view signature_base64,
                                           std::string_view data);

}  // namespace quorvex::plugins::updater
