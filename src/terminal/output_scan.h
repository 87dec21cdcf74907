#pragma once
// What the checks of a running session need to know of its output, worked out as the output arrives so
// that each piece is looked at once: whether anything visible was written, the web addresses in it (in
// order of first appearance, without repeats) and, when asked for, the compiler locations in it. Control
// sequences of the ESC "[" form are removed first, also when one is cut between two pieces.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_event.h"

namespace quorvex::terminal {

class OutputScan {
 public:
  static constexpr std::size_t kMaxUrls = 64;
  static constexpr std::size_t kMaxDiagnostics = 256;
  static constexpr std::size_t kMaxCarry = 8192;  // a longer word or line is not looked at as one

  explicit OutputScan(bool scan_diagnostics) : scan_diagnostics_(scan_diagnostics) {}

  // Looks at the next piece of output (whole characters).
  void add(std::string_view text, std::chrono::steady_clock::time_point now);
  // Looks at what is held back at the end of the stream (the last word and line).
  void finish(std::chrono::steady_clock::time_point now);

  bool has_visible_output() const { return visible_; }
  const std::vector<std::string>& urls() const { return urls_; }
  std::optional<std::chrono::steady_clock::time_point> first_url_at() const { return first_url_at_; }
  const std::vector<ParseErrorRecord>& diagnostics() const { return diagnostics_; }

 private:
  std::string strip(std::string_view text);
  void scan_words(std::string_view clean, bool at_end, std::chrono::steady_clock::time_point now);
  void scan_lines(std::string_view clean, bool at_end);
  void take_word(std::string_view word, std::chrono::steady_clock::time_point now);
  // Ends the word carried from the pieces before with `piece` (the text before the first white space).
  void end_carried_word(std::string_view piece, std::chrono::steady_clock::time_point now);
  // Carries the piece's last word on to the next piece, or marks it too long to be looked at.
  void carry_word(std::string_view rest);

  enum class EscapeState { kText, kAfterEscape, kInSequence };

  bool scan_diagnostics_;
  EscapeState escape_ = EscapeState::kText;
  bool visible_ = false;
  std::string word_carry_;
  bool word_overlong_ = false;
  std::string line_carry_;
  bool line_overlong_ = false;
  std::vector<std::string> urls_;
  std::optional<std::chrono::steady_clock::time_point> first_url_at_;
  std::vector<ParseErrorRecord> diagnostics_;
};

}  // namespace quorvex::terminal
