#pragma once
// Small text helpers for terminal output: removing control sequences, keeping the tail of a text by
// characters or by lines, and finding web addresses.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::terminal {

// The text without any terminal control, so that none reaches the model or what renders a receipt as a
// title, a clipboard write or a cursor move: control sequences (ESC "[" or the one-byte CSI, up to and
// including the first character in "@".."~"), control strings (ESC "]", "P", "X", "^" or "_", or their
// one-byte forms, up to BEL or the string terminator; an operating-system command sets a title or the
// clipboard), the other escapes (ESC, intermediate bytes, a final byte), C1 controls, DEL and every other
// C0 control but tab, line feed and carriage return. What is unfinished at the end is dropped.
std::string strip_terminal_controls(std::string_view text);
// The same, made in the room of `text` itself (a text of the output's size is not copied again).
std::string strip_terminal_controls(std::string&& text);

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
