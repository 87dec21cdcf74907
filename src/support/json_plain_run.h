#pragma once
// Runs of bytes that a JSON string holds as they stand: printable ASCII but the quote and the
// backslash. The readers and writers of JSON text pass over such a run eight bytes at a time and look
// at the first byte after it on their own (an escape, a control character or the lead of a multi-byte
// UTF-8 sequence).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvex {

// Whether any of eight bytes is not plain in a JSON string: a quote, a backslash, a control character
// or a byte of 0x80 and up. (Each test is exact for "any byte".)
inline bool json_word_needs_a_look(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto has_zero = [](std::uint64_t value) { return (value - kOnes) & ~value & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return ((word & kHighs) | below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

// Past whole words of plain bytes from `at`: a place at or before the first byte of `text` from `at`
// that is not plain (the bytes left of a word that needs a look are for the caller to read one by one).
inline std::size_t skip_json_plain_words(std::string_view text, std::size_t at) {
  while (text.size() - at >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (json_word_needs_a_look(word)) break;
    at += sizeof word;
  }
  return at;
}

}  // namespace quorvex
