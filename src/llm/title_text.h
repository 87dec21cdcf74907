#pragma once
// Text shaping for the chat topic title: the chat text sent to the model and the model's answer
// cut down to a short title.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::llm {

// Trimmed of white space; when more than 4000 characters (Unicode scalar values) remain, their
// first 4000 (clip_to_4000_chars).
std::string trim_to_char_limit(std::string_view text);

// The first line of a model's answer, trimmed of white space, of quotes, apostrophes, full stops
// and backquotes at both ends, and of white space again; its first three words joined by single
// blanks. Empty when nothing is left or the result is a placeholder title ("New Chat",
// "New Thread", "Side chat", letter case as written).
std::string clean_topic_title(std::string_view reply);

}  // namespace quorvex::llm
