#pragma once
// Sizes sent to a model are estimated, never tokenized: a text of c characters (Unicode scalar values)
// counts (2 * c + 6) / 7 tokens, an empty text 0, an image 1600. Sums saturate.

#include <cstdint>
#include <limits>
#include <string_view>

#include "brain/character_tokens.h"

namespace quorvex::turn {

inline constexpr std::uint64_t kImageTokenEstimate = 1600;

// (2 * characters + 6) / 7, computed without overflow (the brain layer's estimate).
using brain::estimate_character_tokens;
std::uint64_t estimate_text_tokens(std::string_view text);

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

inline std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace quorvex::turn
