#pragma once
// Terminal output as the agent reads it: the line filter that drops blank lines and lines about dependency
// and build folders, the head-and-tail clip of a whole output, and the receipt text of a run result.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_event.h"

namespace quorvex::terminal {

// True when the line is not blank and none of its words names a default ignored folder (node_modules, dist,
// build, target, .git, ...). Words are split at white space, ",", ":", ";", "`" and "|"; a word names such a
// folder when one of its "/"- or "\"-separated components is one of those names. A note of the jail's
// (is_jail_note) is always kept.
bool keep_output_line(std::string_view line);

// The lines of the text that keep_output_line keeps, in order and untrimmed (views into `text`). Lines end at
// a line feed; a carriage return before it belongs to the line ending.
std::vector<std::string_view> lines_without_ignored_paths(std::string_view text);

// lines_without_ignored_paths joined with one "\n".
std::string join_kept_lines(std::string_view text);

// join_kept_lines when its text holds at most `max_chars` characters (bytes that do not continue a UTF-8
// sequence); nothing when it holds more, found without looking at the lines past the limit: a large
// output's receipt shows none of it.
std::optional<std::string> join_kept_lines_within(std::string_view text, std::size_t max_chars);

// How much of an output the agent reads: at most kClipMaxChars characters of lines bounded so: more than
// kClipHeadLines + kClipTailLines lines become the first kClipHeadLines, a "[truncated N lines]" marker
// and the last kClipTailLines (joined by "\n").
inline constexpr std::size_t kClipMaxChars = 12000;
inline constexpr std::size_t kClipHeadLines = 60;
inline constexpr std::size_t kClipTailLines = 60;
std::string clip_head_and_tail_lines(std::span<const std::string_view> lines);

// The kept lines of an output bounded to kClipMaxChars characters: clip_head_and_tail_lines, then the last
// kClipMaxChars characters are kept.
std::string clip_terminal_output(std::string_view output);

// The "Terminal Command Receipt" text of a run result. `displayed_command` is the command as the caller
// wants it shown; when it is blank the event's own command is shown.
std::string render_terminal_result_text(const TerminalEvent& event, std::string_view displayed_command);

}  // namespace quorvex::terminal
