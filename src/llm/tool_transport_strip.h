#pragma once
// Removal of tool-call markup that a model wrote into its visible reply text, complete or cut off
// mid-stream, and the markup finders the text tool-call recovery rests on.
//
// Two markup families exist: DSML tags (tags holding the word "dsml" with the keywords
// "tool_calls", "function_calls", "invoke" and "parameter") and tool-call tags ("tool_call",
// "arg_key", "arg_value"). Markup words are matched without regard to ASCII letter case through an
// ASCII-lower-cased copy of the text (same length, so byte offsets carry over); whatever is kept
// or read is taken from the text as written.
//
// A tag is the span from a '<' to the first '>' at or after it, whatever lies between. Positions
// are byte offsets; ranges are half open. Everything here is a pure function, linear in the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::llm {

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last byte
  bool operator==(const TextRange&) const = default;
};

// A copy without NUL characters (U+0000); nothing else changes.
std::string strip_nul_chars(std::string_view text);

// A copy without any Unicode white-space character; bytes that are not well-formed UTF-8 stay.
std::string strip_whitespace(std::string_view text);


// The next DSML tag of `keyword`: its lower-cased text holds "dsml" and the keyword, and a '/'
// exactly when `closing` is asked for. An opening "invoke" tag must also hold "name=" as written;
// one without it is passed over whole.
std::optional<TextRange> find_dsml_tag(std::string_view text, std::string_view keyword, bool closing);

// The first '<' whose next 48 characters, white space removed, hold "dsml" and a DSML keyword.
std::optional<std::size_t> find_dsml_markup_start(std::string_view text);

// The earliest of "<tool_call", "</tool_call", "<arg_key", "</arg_key", "<arg_value",
// "</arg_value".
std::optional<std::size_t> find_tool_call_marker(std::string_view text);

// The first block "<word ...> ... </word ...>" counted from the first "<word" (only that opening
// is tried).
std::optional<TextRange> find_tag_block(std::string_view text, std::string_view word);
// All blocks of `word`, in text order and without overlap.
std::vector<TextRange> find_all_tag_blocks(std::string_view text, std::string_view word);

// The tidy after a strip: blanks (space, tab) at line starts and line ends go, more than two line
// feeds in a row become two; carriage returns count as ordinary characters.
std::string tidy_stripped_whitespace(std::string_view text);

// The DSML part of the strip: complete wrappers, complete invokes, leftover markup and a trailing
// partial DSML opener.
std::string strip_dsml_markup(std::string_view text);

// The complete strip: DSML markup, then tool-call blocks and stray tool-call markers.
std::string strip_tool_transport_markup(std::string_view text);

}  // namespace quorvex::llm
