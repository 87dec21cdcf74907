#pragma once
// A text's estimated tokens from its length in characters (Unicode scalar values): 2 tokens for every
// 7 characters, rounded up, that is (2 * characters + 6) / 7, computed without overflow for any count.

#include <cstdint>

namespace quorvex::brain {

constexpr std::uint64_t estimate_character_tokens(std::uint64_t characters) {
  return characters / 7 * 2 + (characters % 7 * 2 + 6) / 7;
}

}  // namespace quorvex::brain
