#pragma once
// Markup searches over a text and its ASCII-lower-cased twin made once by the caller, so that
// repeated searches from a moving position stay linear in the text. The public finders of
// tool_transport_strip.h wrap these.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "llm/tool_transport_strip.h"

namespace quorvex::llm {

// A text and its lower-cased copy (same length).
struct MarkupView {
  std::string_view text;
  std::string_view lower;

  MarkupView sub(std::size_t pos, std::size_t count) const {
    return {text.substr(pos, count), lower.substr(pos, count)};
  }
  std::size_t size() const { return text.size(); }
};

// find_dsml_tag starting at `from`; `keyword_lower` must already be lower case.
std::optional<TextRange> find_dsml_tag_in(const MarkupView& view, std::string_view keyword_lower,
                                          bool closing, std::size_t from = 0);

// find_tag_block starting at `from` in a lower-cased text; `word_lower` must be lower case.
std::optional<TextRange> find_tag_block_in(std::string_view lower, std::string_view word_lower,
                                           std::size_t from = 0);

// Length of the UTF-8 character at `pos` (1 for a byte that does not start a well-formed one, whose
// value is then reported as U+FFFD).
std::size_t utf8_char_at(std::string_view text, std::size_t pos, char32_t& out);

}  // namespace quorvex::llm
