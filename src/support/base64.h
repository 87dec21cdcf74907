#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding), as keys and signatures
// are commonly written.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

std::string base64_encode(std::string_view bytes);

// Strict: the standard alphabet with correct padding; surrounding white space
// is ignored, white space inside is not. nullopt when malformed.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quorvex
