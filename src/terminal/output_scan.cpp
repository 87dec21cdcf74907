#include "terminal/output_scan.h"

#include <algorithm>

#include "support/text.h"
#include "terminal/run_result.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal {

namespace {

constexpr char kEscape = 27;

bool has_visible_character(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte != ' ' && (byte < '\t' || byte > '\r')) return true;
      ++pos;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = decode_utf8_at(text, pos, code);
    if (length == 0 || !is_white_space(code)) return true;
    pos += length;
  }
  return false;
}

// True when a location could be in the line: ":" or "(" directly before a digit.
bool may_hold_location(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if ((line[i] == ':' || line[i] == '(') && line[i + 1] >= '0' && line[i + 1] <= '9') return true;
  }
  return false;
}

}  // namespace

std::string OutputScan::strip(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    switch (escape_) {
      case EscapeState::kText:
        if (c == kEscape) {
          escape_ = EscapeState::kAfterEscape;
        } else {
          clean += c;
        }
        break;
      case EscapeState::kAfterEscape:
        if (c == '[') {
          escape_ = EscapeState::kInSequence;
        } else {
          clean += kEscape;
          if (c == kEscape) break;  // a second escape may start a sequence
          clean += c;
          escape_ = EscapeState::kText;
        }
        break;
      case EscapeState::kInSequence: {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 64 && code <= 126) escape_ = EscapeState::kText;
        break;
      }
    }
  }
  return clean;
}

void OutputScan::add(std::string_view text, std::chrono::steady_clock::time_point now) {
  std::string stripped;
  std::string_view clean = text;
  if (escape_ != EscapeState::kText || text.find(kEscape) != std::string_view::npos) {
    stripped = strip(text);
    clean = stripped;
  }
  if (!visible_) visible_ = has_visible_character(clean);
  scan_words(clean, false, now);
  if (scan_diagnostics_) scan_lines(clean, false);
}

void OutputScan::finish(std::chrono::steady_clock::time_point now) {
  std::string rest;
  if (escape_ == EscapeState::kAfterEscape) rest += kEscape;
  escape_ = EscapeState::kText;
  if (!visible_) visible_ = has_visible_character(rest);
  scan_words(rest, true, now);
  if (scan_diagnostics_) scan_lines(rest, true);
}

void OutputScan::take_word(std::string_view word, std::chrono::steady_clock::time_point now) {
  if (word.size() < 7 || urls_.size() >= kMaxUrls) return;  // no address is shorter than "http://"
  const std::string_view url = url_of_word(word);
  if (url.empty() || std::find(urls_.begin(), urls_.end(), url) != urls_.end()) return;
  urls_.emplace_back(url);
  if (!first_url_at_) first_url_at_ = now;
}

void OutputScan::scan_words(std::string_view clean, bool at_end, std::chrono::steady_clock::time_point now) {
  std::size_t pos = 0;
  std::size_t word_start = 0;
  auto end_word = [&](std::size_t end) {
    const std::string_view piece = clean.substr(word_start, end - word_start);
    if (!word_carry_.empty() || word_overlong_) {
      if (!word_overlong_) {
        word_carry_.append(piece);
        take_word(word_carry_, now);
      }
      word_carry_.clear();
      word_overlong_ = false;
    } else if (!piece.empty()) {
      take_word(piece, now);
    }
  };
  while (pos < clean.size()) {
    const auto byte = static_cast<unsigned char>(clean[pos]);
    std::size_t length = 1;
    bool space = false;
    if (byte < 0x80) {
      space = byte == ' ' || (byte >= '\t' && byte <= '\r');
    } else {
      char32_t code = 0;
      length = decode_utf8_at(clean, pos, code);
      if (length == 0) {
        length = 1;
      } else {
        space = is_white_space(code);
      }
    }
    if (space) {
      end_word(pos);
      word_start = pos + length;
    }
    pos += length;
  }
  if (at_end) {
    end_word(clean.size());
    return;
  }
  const std::string_view rest = clean.substr(word_start);
  if (word_overlong_ || word_carry_.size() + rest.size() > kMaxCarry) {
    word_carry_.clear();
    word_overlong_ = true;
  } else {
    word_carry_.append(rest);
  }
}

void OutputScan::scan_lines(std::string_view clean, bool at_end) {
  if (diagnostics_.size() >= kMaxDiagnostics) return;
  std::string candidates;
  std::size_t start = 0;
  auto take_line = [&](std::string_view line) {
    if (!may_hold_location(line)) return;
    if (!candidates.empty()) candidates += '\n';
    candidates.append(line);
  };
  for (;;) {
    const std::size_t end = clean.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view piece = clean.substr(start, end - start);
    if (!line_carry_.empty() || line_overlong_) {
      if (!line_overlong_) {
        line_carry_.append(piece);
        take_line(line_carry_);
      }
      line_carry_.clear();
      line_overlong_ = false;
    } else {
      take_line(piece);
    }
    start = end + 1;
  }
  const std::string_view rest = clean.substr(start);
  if (at_end) {
    if (!line_overlong_) {
      line_carry_.append(rest);
      take_line(line_carry_);
    }
    line_carry_.clear();
    line_overlong_ = false;
  } else if (line_overlong_ || line_carry_.size() + rest.size() > kMaxCarry) {
    line_carry_.clear();
    line_overlong_ = true;
  } else {
    line_carry_.append(rest);
  }
  if (!candidates.empty()) append_compiler_diagnostics(candidates, diagnostics_, kMaxDiagnostics);
}

}  // namespace quorvex::terminal
