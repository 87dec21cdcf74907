#pragma once
// The exact-text edit engine that the file mutation tools share: given the current text of one
// file, a piece of text quoted from it, the text to splice in, which of the quoted text's
// occurrences to take and whether to replace it or insert before or after it, it gives the new
// full text of the file, or a failure that tells the model, in words it can act on, why nothing
// changed. No file I/O and no state.
//
// The callers pass the texts normalised: the quoted and the inserted text trimmed, and every
// "\r\n" of all three texts turned into "\n" (normalize_crlf). Matching compares bytes
// exactly; positions are byte offsets. The work is linear in the size of the file: matches are
// found left to right without overlap and the new text is built in one pass.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent/file_view/giant_base64.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools::edit {

// What the spliced-in text does to the match.
enum class EditMode : std::uint8_t {
  Replace = 0,  // takes the match's place
  Prepend = 1,  // goes right in front of it
  Append = 2,   // goes right after it
};

// Which of the matches an edit takes.
struct Occurrence {
  enum class Kind : std::uint8_t {
    None = 0,  // no choice given: the quoted text must match exactly once
    All = 1,   // every match
    Nth = 2,   // the n-th match from the start, counted from 1
  };
  Kind kind = Kind::None;
  std::uint64_t n = 0;  // for Nth, at least 1

  static Occurrence none() { return {}; }
  static Occurrence all() { return {Kind::All, 0}; }
  static Occurrence nth(std::uint64_t n) { return {Kind::Nth, n == 0 ? 1 : n}; }
  bool operator==(const Occurrence&) const = default;
};

inline constexpr std::string_view kNoMatch = "no_match";
inline constexpr std::string_view kAmbiguousMatch = "ambiguous_match";
inline constexpr std::string_view kWriteFailed = "write_failed";

// Why an edit changed nothing: "no_match" or "ambiguous_match" from the engine, "write_failed"
// from the file tools; `path` is the path text the caller passed (for display).
struct ApplyFailure {
  std::string code;
  std::string path;
  std::string message;
  bool operator==(const ApplyFailure&) const = default;
};

// A span of the real file text that a quote with elided payloads matched, and the text to put
// there (the insert text with the payloads it stands for put back).
using GiantBase64Span = wire::GiantBase64Replacement;
using wire::kGiantBase64Marker;

// Matches a quote that holds kGiantBase64Marker against the file's view with its long base64
// payloads elided: (file text, exact text, insert text) -> the spans left to right, or the message
// of why the insert text cannot be rebuilt. Without one a quote holding the marker is searched for
// as plain text.
using GiantBase64Locator =
    std::function<Result<std::vector<GiantBase64Span>>(std::string_view, std::string_view, std::string_view)>;

// The locator of the tool-wire view: the one the file tools use.
GiantBase64Locator giant_base64_locator();

// The new full text, or why nothing changed.
using ExactEditResult = std::variant<std::string, ApplyFailure>;

// The `occurrence` member of an edit or a call: absent, or neither a number nor a text, is none;
// a non-negative integer number (no fraction or exponent) is nth; a text is trimmed: empty or
// "one" (any letter case) none, "all" all, else an unsigned decimal (optional "+") nth; anything
// else none. 0 reads as 1.
Occurrence parse_occurrence(const Json* value);

// True when the text is empty or white space only.
bool is_blank_text(std::string_view text);

// The offsets of the matches of `exact` in `text`, left to right and without overlap (after a
// match at m the search goes on at m + exact.size()). Nothing for an empty `exact`.
std::vector<std::size_t> find_exact_matches(std::string_view text, std::string_view exact);

// Prefix, insert text and suffix joined with nothing between them; for the match [start,
// start + length): replace keeps text before start and from the match's end on, prepend before
// start and from start on, append before the match's end and from there on.
std::string splice_at_match(std::string_view text, std::size_t start, std::size_t length,
                            std::string_view insert, EditMode mode);

// Applies one edit to `current`. In this order: a blank file with a non-blank replacement becomes
// the replacement (mode replace only, whatever the quote); an empty quote fails; a quote holding
// the elision marker goes through `locate_giant_base64`; the matches are chosen by `occurrence`;
// the chosen ones are spliced. `path` only goes into the failure.
ExactEditResult apply_exact_text_edit(std::string_view current, std::string_view exact,
                                      std::string_view insert, Occurrence occurrence, EditMode mode,
                                      std::string_view path,
                                      const GiantBase64Locator& locate_giant_base64 = {});

// The same edit made on `text` itself: nothing when it applied (`text` is the new text), else why
// not (`text` unchanged). An edit of one match moves only the text after it, within the buffer the
// text already has, which is how the file tools apply the edits of one file one after the other.
// `spliced_at`, when given, takes the offset in the old text where the first splice begins (0 for a
// blank file that became the replacement).
std::optional<ApplyFailure> apply_exact_text_edit_in_place(
    std::string& text, std::string_view exact, std::string_view insert, Occurrence occurrence, EditMode mode,
    std::string_view path, const GiantBase64Locator& locate_giant_base64 = {}, std::size_t* spliced_at = nullptr);

// The 1-based number of the line the byte offset of the text lies on.
std::uint64_t line_number_at(std::string_view text, std::size_t offset);

}  // namespace quorvex::tools::edit
