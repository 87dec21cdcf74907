#pragma once
// Cutting texts into the pieces that searches and path comparisons work on.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Words that say nothing about what a text is about ("the", "file", "string", ...): 86 of them.
bool is_search_stop_word(std::string_view lower_word);
// Bare file-extension words ("ts", "json", "md", ...): 36 of them.
bool is_extension_word(std::string_view lower_word);

// The search tokens of a text, in text order with repeats: the runs of ASCII
// letters, digits and "_" (every other character separates, non-ASCII letters
// included), ASCII-lowercased, leaving out one-byte pieces, stop words and
// extension words.
std::vector<std::string> index_tokens(std::string_view text);

// The "/"-separated pieces of a path, empty ones kept ("/a/" gives "", "a", ""),
// each ASCII-lowercased. The caller turns backslashes into "/" first.
std::vector<std::string> split_path_lowercase(std::string_view path);

// The names of the bullet entries of a user notes file, in order: each line trimmed, kept only when it
// begins with "- "; the rest trimmed, cut before its last " [tags:" annotation and trimmed again; empty
// names dropped. "- Prefers tabs [tags: style]" gives "Prefers tabs"; "-Prefers tabs" gives nothing.
std::vector<std::string> read_bullet_names(std::string_view text);

// The words of a text cut at Unicode white space (runs of it give no empty words), in order; views into
// `text`. Bytes that are not well-formed UTF-8 belong to the words.
std::vector<std::string_view> split_white_space_words(std::string_view text);

// The words of a verify or type-check command line without the no-emit switch: every word that is exactly
// "--noEmit" or "--no-emit" left out ("--NOEMIT" stays).
std::vector<std::string_view> verify_command_words(std::string_view command);

}  // namespace quorvex
