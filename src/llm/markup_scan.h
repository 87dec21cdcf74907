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

// The window find_dsml_markup_start reads after the '<' at `pos`: its next 48 characters (fewer at
// the text's end), white space removed, lower-cased.
struct DsmlWindow {
  bool qualifies = false;  // holds "dsml" and a DSML keyword
  std::size_t chars = 0;   // characters read (48 unless the text ended first)
  std::size_t last_start = 0;  // where the last character read starts
};
DsmlWindow read_dsml_window(std::string_view text, std::size_t pos);

// Length of the UTF-8 character at `pos` (1 for a byte that does not start a well-formed one, whose
// value is then reported as U+FFFD).
std::size_t utf8_char_at(std::string_view text, std::size_t pos, char32_t& out);

// The tidy of tidy_stripped_whitespace carried across pieces of one text: blanks not yet known to
// end a line wait in `pending_blanks`. The tidy only drops bytes, so its output is the text itself
// up to the first byte it drops (the pending blanks aside, which are not output yet).
struct TidyState {
  std::string pending_blanks;
  int line_feeds = 0;  // line feeds since the last character other than a blank or a line feed
  std::size_t written = 0;  // bytes output so far, over all pieces
  std::size_t first_drop = std::string::npos;  // bytes output before the first byte dropped, if any was
};
// Tidies `text` as the continuation of what `state` has seen, appending what is sure to `out`. The
// output of a whole text is the output of its pieces in order; a text that ends there drops the
// pending blanks.
void tidy_continue(std::string_view text, TidyState& state, std::string& out);

// The strip in its steps, for a reply read piece by piece. The strip of a NUL-free text is
//   tidy(tool-call stage of (the DSML stage's text cut at its first cut point), cut at its marker)
// when any step changed something, and the text itself otherwise.

// The DSML stage of a NUL-free text.
struct DsmlStage {
  std::string text;  // the text with complete DSML pairs removed (not cut)
  bool pairs_removed = false;
  // No DSML opener is left, and no pass stopped at one: a text appended later cannot pair with it.
  bool settled = true;
  // Bit i: a pass looked for a closer of the i-th pairing word ("tool_calls", "function_calls",
  // "invoke") and found none. Only a closing tag of such a word, appended later, can pair with
  // anything before it: every other search finds what it found before.
  unsigned waiting_words = 0;
  std::optional<std::size_t> markup_start;    // the leftover-markup cut, in `text`
  std::optional<std::size_t> partial_opener;  // the trailing partial opener cut, before markup_start
};
DsmlStage run_dsml_stage(std::string_view nul_free_text);

// The tool-call stage of the DSML stage's output.
struct ToolCallStage {
  std::string text;  // the text with complete tool-call blocks removed (not cut)
  bool blocks_removed = false;
  bool settled = true;                 // no pass stopped at an unclosed opening
  // Bit i: the pass of the i-th word ("tool_call", "arg_key", "arg_value") left an opening of it.
  unsigned unclosed_words = 0;
  std::optional<std::size_t> marker;  // the first tool-call marker left, in `text` (the cut)
};
ToolCallStage run_tool_call_stage(std::string_view text);

}  // namespace quorvex::llm
