#pragma once
// Small text helpers for terminal output: removing ESC "[" control sequences, keeping the tail of a text by
// characters or by lines, and finding web addresses.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::terminal {

// The text without control sequences of the ESC "[" form (ESC, "[", up to and including the first character
// in "@".."~"; an unfinished one at the end is dropped). Other escapes, and a lone ESC, stay.
std::string strip_ansi_csi(std::string_view text);

// The last `count` characters (code points) of the text; the whole text when it has no more.
std::string last_chars(std::string_view text, std::size_t count);

// The last `count` pieces of the text split at "\n", joined with "\n".
std::string last_lines(std::string_view text, std::size_t count);

// The words beginning "http://" or "https://" (after trimming quotes, parentheses, commas, semicolons and
// backquotes from their ends), in order of first appearance, without repeats.
std::vector<std::string> extract_urls(std::string_view text);

// One word of extract_urls: the trimmed word when it is a web address, else empty.
std::string_view url_of_word(std::string_view word);

}  // namespace quorvex::terminal
