#pragma once
// Line-ending normalisation.

#include <string>
#include <string_view>

namespace quorvex {

// The text with every "\r\n" pair turned into "\n", scanning from the start; a
// "\r" not followed by "\n" stays ("\r\r\n" -> "\r\n").
std::string normalize_crlf(std::string_view text);

}  // namespace quorvex
