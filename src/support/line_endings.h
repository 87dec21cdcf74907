#pragma once
// Line-ending normalisation.

#include <string>
#include <string_view>

namespace quorvex {

// The text with every "\r\n" pair turned into "\n", scanning from the start; a
// "\r" not followed by "\n" stays ("\r\r\n" -> "\r\n").
std::string normalize_crlf(std::string_view text);

// True when most of the text's line breaks are "\r\n" (a Windows file): an edit made on the text's
// normalised form is written back with them.
bool mostly_crlf(std::string_view text);

// The text with every "\n" that does not follow a "\r" made "\r\n".
std::string with_crlf(std::string_view text);

// The edited text in the line endings of the file it was read from: "\r\n" for a file whose breaks
// were mostly "\r\n", else as it is.
std::string in_line_endings_of(std::string_view original, std::string edited);

}  // namespace quorvex
