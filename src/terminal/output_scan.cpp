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

bool is_ascii_space_byte(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

bool is_scan_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character at `pos` as the word scan reads it (an ill-formed byte is a character of its own, not white
// space): its length, and whether it is white space.
std::size_t character_at(std::string_view text, std::size_t pos, bool& space) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    space = is_ascii_space_byte(byte);
    return 1;
  }
  char32_t code = 0;
  const std::size_t length = decode_utf8_at(text, pos, code);
  if (length == 0) {
    space = false;
    return 1;
  }
  space = is_white_space(code);
  return length;
}

// The first white space at or after `pos` (a character's start) and its length; npos when there is none.
std::size_t next_white_space(std::string_view text, std::size_t pos, std::size_t& length) {
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (is_ascii_space_byte(byte)) {
        length = 1;
        return pos;
      }
      ++pos;
      continue;
    }
    bool space = false;
    const std::size_t step = character_at(text, pos, space);
    if (space) {
      length = step;
      return pos;
    }
    pos += step;
  }
  return std::string_view::npos;
}

// Where the word that reaches `pos` starts, read forward from `floor` (a character's start).
std::size_t word_start_read_forward(std::string_view text, std::size_t floor, std::size_t pos) {
  std::size_t start = floor;
  for (std::size_t at = floor; at < pos;) {
    bool space = false;
    at += character_at(text, at, space);
    if (space) start = at;
  }
  return start;
}

// Where the word that reaches `pos` (a character's start) starts, no earlier than `floor` (a character's
// start). Read backward: an ASCII byte and a well-formed character end where a forward read ends them, so the
// walk back finds the same boundaries; at anything else it reads forward from `floor` instead.
std::size_t word_start_before(std::string_view text, std::size_t floor, std::size_t pos) {
  std::size_t at = pos;
  while (at > floor) {
    const auto byte = static_cast<unsigned char>(text[at - 1]);
    if (byte < 0x80) {
      if (is_ascii_space_byte(byte)) return at;
      --at;
      continue;
    }
    std::size_t lead = at - 1;
    while (lead > floor && at - lead < 4 && is_scan_continuation(text[lead])) --lead;
    char32_t code = 0;
    if (decode_utf8_at(text, lead, code) != at - lead) return word_start_read_forward(text, floor, pos);
    if (is_white_space(code)) return at;
    at = lead;
  }
  return floor;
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

void OutputScan::end_carried_word(std::string_view piece, std::chrono::steady_clock::time_point now) {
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
}

void OutputScan::carry_word(std::string_view rest) {
  if (word_overlong_ || word_carry_.size() + rest.size() > kMaxCarry) {
    word_carry_.clear();
    word_overlong_ = true;
  } else {
    word_carry_.append(rest);
  }
}

// Only a word that holds "http" can be an address, so the words between the piece's first and last white
// space are looked at only where that text is found; the first word ends the one carried from the piece
// before, and the last is carried to the next.
void OutputScan::scan_words(std::string_view clean, bool at_end, std::chrono::steady_clock::time_point now) {
  std::size_t space_length = 0;
  const std::size_t first_space = next_white_space(clean, 0, space_length);
  if (first_space == std::string_view::npos) {
    if (at_end) {
      end_carried_word(clean, now);
    } else {
      carry_word(clean);
    }
    return;
  }
  end_carried_word(clean.substr(0, first_space), now);
  const std::size_t body = first_space + space_length;
  const std::size_t last_word = word_start_before(clean, body, clean.size());
  std::size_t from = body;
  while (from < last_word) {
    const std::size_t hit = clean.find("http", from);
    if (hit == std::string_view::npos || hit >= last_word) break;
    const std::size_t start = word_start_before(clean, from, hit);
    std::size_t length = 0;
    const std::size_t end = next_white_space(clean, hit, length);  // before the last word: found
    take_word(clean.substr(start, end - start), now);
    from = end + length;
  }
  const std::string_view rest = clean.substr(last_word);
  if (at_end) {
    if (!rest.empty()) take_word(rest, now);
  } else {
    carry_word(rest);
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
