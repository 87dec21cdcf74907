#pragma once
// UTF-8 text helpers: trimming white space at both ends by the Unicode
// White_Space property (so a text of no-break or ideographic spaces counts as
// blank too), validity checks and lossy repair.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// The text without leading and trailing white space (a view into `text`).
// Ill-formed bytes are never trimmed, nor anything beyond them.
std::string_view trim_white_space(std::string_view text);
inline std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Decodes the UTF-8 sequence at `pos` into `out` and returns its length; 0
// when the bytes there are ill-formed (overlong forms, surrogates, values
// beyond U+10FFFF, a cut sequence).
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out);

// The text with ASCII letters lower-cased and every other byte unchanged, so
// byte offsets into the copy are offsets into the text.
std::string ascii_lower(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 encoding of a code point (U+0000 to U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The text with every ill-formed byte replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace quorvex
