#include "plugins/updater/minisign.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "support/base64.h"

namespace quorvex::plugins::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kFailed = "signature verification failed: ";

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // A final line feed leaves no extra line; blank trailing lines are dropped.
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string_view::npos) lines.pop_back();
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& target, std::string_view source) {
  for (std::size_t i = 0; i < N; ++i) target[i] = static_cast<std::uint8_t>(source[i]);
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

bool ed25519_verify(const std::array<std::uint8_t, 32>& public_key, const std::uint8_t* signature,
                    std::string_view message) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature, 64, reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

Result<std::string> blake2b512(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1 || length != 64) {
    return Err(std::string(kFailed) + "BLAKE2b-512 is not available");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = id.size(); i-- > 0;) {
    out.push_back(digits[id[i] >> 4]);
    out.push_back(digits[id[i] & 15]);
  }
  // minisign prints the number without leading zeros.
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (!lines.empty() && lines.front().starts_with(kUntrustedPrefix)) lines.erase(lines.begin());
  if (lines.size() != 1) return Err("invalid minisign public key: expected one key line after the comment");
  auto decoded = base64_decode(lines.front());
  if (!decoded) return Err("invalid minisign public key: the key line is not base64");
  if (decoded->size() != 42) return Err("invalid minisign public key: wrong key length");
  if (decoded->compare(0, 2, "Ed") != 0) return Err("invalid minisign public key: unsupported key algorithm");
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*decoded).substr(2, 8));
  copy_bytes(key.key, std::string_view(*decoded).substr(10, 32));
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return Err("invalid minisign signature: expected an untrusted comment, a signature, a trusted comment "
               "and a global signature");
  }
  auto signature_bytes = base64_decode(lines[1]);
  if (!signature_bytes || signature_bytes->size() != 74) {
    return Err("invalid minisign signature: malformed signature line");
  }
  MinisignSignature out;
  const std::string_view algorithm = std::string_view(*signature_bytes).substr(0, 2);
  if (algorithm == "Ed") {
    out.prehashed = false;
  } else if (algorithm == "ED") {
    out.prehashed = true;
  } else {
    return Err("invalid minisign signature: unsupported signature algorithm");
  }
  copy_bytes(out.key_id, std::string_view(*signature_bytes).substr(2, 8));
  copy_bytes(out.signature, std::string_view(*signature_bytes).substr(10, 64));
  out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) return Err("invalid minisign signature: malformed global signature");
  copy_bytes(out.global_signature, *global);
  return out;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
  if (key.key_id != signature.key_id) {
    return Err(std::string(kFailed) + "the package was signed with key " + key_id_text(signature.key_id) +
               ", not with the update key " + key_id_text(key.key_id));
  }
  std::string hashed;
  if (signature.prehashed) {
    auto digest = blake2b512(data);
    if (!digest) return Err(digest.error());
    hashed = std::move(digest).value();
    data = hashed;
  }
  if (!ed25519_verify(key.key, signature.signature.data(), data)) {
    return Err(std::string(kFailed) + "the package signature does not match its content");
  }
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global_message += signature.trusted_comment;
  if (!ed25519_verify(key.key, signature.global_signature.data(), global_message)) {
    return Err(std::string(kFailed) + "the trusted comment signature is invalid");
  }
  return {};
}

Result<std::string> verify_minisign_base64(std::string_view public_key_base64, std::string_view signature_base64,
                                           std::string_view data) {
  auto key_text = base64_decode(public_key_base64);
  if (!key_text) return Err(std::string(kFailed) + "the update public key is not base64");
  auto key = parse_minisign_public_key(*key_text);
  if (!key) return Err(std::string(kFailed) + key.error());
  auto signature_text = base64_decode(signature_base64);
  if (!signature_text) return Err(std::string(kFailed) + "the package signature is not base64");
  auto signature = parse_minisign_signature(*signature_text);
  if (!signature) return Err(std::string(kFailed) + signature.error());
  if (auto verified = verify_minisign(*key, *signature, data); !verified) return Err(verified);
  return std::move(signature->trusted_comment);
}

}  // namespace quorvex::plugins::updater
