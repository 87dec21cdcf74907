#pragma once
// SHA-256 digests as lower-case hexadecimal text.

#include <string>
#include <string_view>

struct evp_md_st;
struct evp_md_ctx_st;

namespace quorvex {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The HMAC-SHA256 of the message under the key, as 64 lower-case hexadecimal digits.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

// A digest made of pieces, with no copy of them joined; one hasher makes digest after digest without
// setting up the algorithm again.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  Sha256& add(std::string_view bytes);
  // The digest of what was added since the last one, as 64 lower-case hexadecimal digits.
  std::string hex();

 private:
  void start();

  evp_md_st* algorithm_ = nullptr;
  evp_md_ctx_st* context_ = nullptr;
  bool started_ = false;
};

}  // namespace quorvex
