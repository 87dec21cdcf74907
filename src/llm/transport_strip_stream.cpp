#include "llm/transport_strip_stream.h"

#include <algorithm>
#include <array>

#include "llm/dsml_words.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

constexpr std::size_t kWindowChars = 48;  // the window find_dsml_markup_start reads after a '<'
constexpr std::size_t kDecodeBytes = 4;   // a character is read from at most this many bytes
// Bytes after a '<' that always hold its whole window, its last character settled.
constexpr std::size_t kWindowReach = kWindowChars * kDecodeBytes + kDecodeBytes;
constexpr std::size_t kMarkerBytes = 11;  // the longest tool-call marker
constexpr std::size_t kTrimSlack = 4096;  // dead bytes of a recent buffer tolerated before trimming
constexpr std::array<std::string_view, 6> kMarkers = {"<tool_call", "</tool_call", "<arg_key",
                                                      "</arg_key", "<arg_value", "</arg_value"};
constexpr std::array<std::string_view, 3> kClosers = {"</tool_call", "</arg_key", "</arg_value"};
// The words of the DSML tags that pair (wrappers and invokes); the longest sets the watch's look-back.
constexpr std::array<std::string_view, 3> kDsmlPairWords = {"tool_calls", "function_calls", "invoke"};
constexpr std::size_t kPairWordBytes = 14;

char lower_byte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the character at `pos` reads the same however the text goes on.
bool is_final_character(std::string_view text, std::size_t pos) {
  char32_t c = 0;
  return decode_utf8_at(text, pos, c) != 0 || text.size() - pos >= kDecodeBytes;
}

struct WindowReading {
  bool qualifies = false;  // holds "dsml" and a DSML keyword
  bool final = false;      // nothing appended can change the reading
};

// The window of the '<' at `pos` as find_dsml_markup_start reads it, and whether it is final.
WindowReading read_window(std::string_view text, std::size_t pos) {
  const DsmlWindow window = read_dsml_window(text, pos);
  return {window.qualifies, window.chars == kWindowChars && is_final_character(text, window.last_start)};
}

// Whether a closing tool-call tag after the text's last '>', whole or begun at its end, waits for
// a '>' that would end it.
bool closer_waits_for_gt(std::string_view text) {
  const std::size_t last_gt = text.rfind('>');
  const std::string open = ascii_lower(text.substr(last_gt == std::string_view::npos ? 0 : last_gt + 1));
  for (std::size_t lt = open.find('<'); lt != std::string::npos; lt = open.find('<', lt + 1)) {
    const std::string_view from = std::string_view(open).substr(lt);
    for (const std::string_view closer : kClosers) {
      if (from.starts_with(closer) || closer.starts_with(from)) return true;
    }
  }
  return false;
}

// Appends `byte` to a rolling record of the last `keep` bytes.
void roll(std::string& record, char byte, std::size_t keep) {
  if (record.size() >= keep) record.erase(0, record.size() - keep + 1);
  record.push_back(byte);
}

// Appends `byte` to a record that ends with at least the last `keep` bytes (trimmed in batches, for
// readers of its end only).
void roll_end(std::string& record, char byte, std::size_t keep) {
  if (record.size() >= keep + 48) record.erase(0, record.size() - keep + 1);
  record.push_back(byte);
}

}  // namespace

void StripOpenerTail::add_character(std::string_view bytes) {
  for (const char raw : bytes) {
    const char byte = lower_byte(raw);
    if (first.size() < 3) first.push_back(byte);
    roll(last, byte, 4);
    if (last == "dsml") holds_dsml = true;
  }
}

bool StripOpenerTail::cuts() const {
  return holds_dsml || (!first.empty() && first.front() == '|') || first == kFullwidthVerticalLine;
}

void StripTagWatch::reset() {
  open = false;
  dsml = false;
  slash = false;
  lt_after_slash = false;
  name = false;
  words = 0;
  recent.clear();
}

bool StripTagWatch::read(char lower) {
  if (lower == '>') {
    const bool pairs = open && dsml && words != 0;
    constexpr unsigned kInvoke = 1u << 2;
    completed_words = pairs ? words : 0;
    completed_open_words = lt_after_slash ? completed_words & (name ? ~0u : ~kInvoke) : 0;
    completed_slash = pairs && slash;
    reset();
    return pairs;
  }
  if (!open && lower != '<') return false;
  open = true;
  if (lower == '/') lt_after_slash = false, slash = true;
  if (lower == '<') lt_after_slash = true;
  roll_end(recent, lower, kPairWordBytes);
  const std::string_view bytes = recent;
  if (lower == '=' && bytes.ends_with("name=")) name = true;
  if (lower == 'l' && bytes.ends_with("dsml")) dsml = true;
  for (std::size_t i = 0; i < kDsmlPairWords.size(); ++i) {
    const std::string_view word = kDsmlPairWords[i];
    if (lower == word.back() && bytes.ends_with(word)) words |= 1u << i;
  }
  return false;
}

std::string_view TransportStripStream::head() const { return changed() ? committed_tidy_ : text_; }

std::string_view TransportStripStream::tail() const {
  if (!changed()) return {};
  return std::string_view(tail_tidy_).substr(0, tail_shown_length());
}

bool TransportStripStream::marker_in_cut() const {
  if (!marker_) return false;
  if (markup_cut_) return true;
  return *marker_ < (partial_ ? opener_->stage2_pos : stage2_length_);
}

bool TransportStripStream::changed() const {
  return committed_changed_ || pairs_removed_ || markup_cut_ || partial_ || blocks_removed_ || marker_in_cut();
}

std::size_t TransportStripStream::tail_shown_length() const {
  if (markup_cut_) return tail_tidy_.size();
  if (marker_in_cut()) return marker_shown_before_;
  if (partial_) return opener_->shown_before;
  return tail_tidy_.size();
}

std::size_t TransportStripStream::append(std::string_view added) {
  std::string without_nul;
  if (added.find('\0') != std::string_view::npos) {
    without_nul = strip_nul_chars(added);
    added = without_nul;
  }
  if (added.empty() || sealed_) return head().size() + tail().size();
  const VisibleBefore before{changed(), head().size(), tail().size(), tidy_of_text(), tail_state_.first_drop};
  previous_tail_kept_ = false;
  grow(added);
  const std::size_t kept = kept_length(before);
  if (sealed_) {  // nothing later is read: what is kept for readings goes
    text_ = std::string();
    stage1_recent_ = std::string();
    open_windows_.clear();
    previous_tail_ = std::string();
  }
  return kept;
}

// The stripped visible text is the tidy of the reply itself, cut somewhere, when no step removed
// anything: the DSML stage's and the tool-call stage's texts are the reply's (cut at most).
bool TransportStripStream::tidy_of_text() const { return !committed_changed_ && !pairs_removed_ && !blocks_removed_; }

namespace {

// The length of the common prefix of the texts `a` and `b_first` followed by `b_second`.
std::size_t common_prefix(std::string_view a, std::string_view b_first, std::string_view b_second) {
  const auto same = [](std::string_view x, std::string_view y) {
    const std::size_t n = std::min(x.size(), y.size());
    return static_cast<std::size_t>(std::mismatch(x.begin(), x.begin() + n, y.begin()).first - x.begin());
  };
  const std::size_t first = same(a, b_first);
  if (first < b_first.size() || first == a.size()) return first;
  return first + same(a.substr(first), b_second);
}

}  // namespace

std::size_t TransportStripStream::kept_length(const VisibleBefore& before) const {
  const bool now_changed = changed();
  const std::string_view head_now = head();
  const std::string_view tail_now = tail();
  // The reply itself, grown.
  if (!before.changed && !now_changed) return before.head;
  if (before.changed && now_changed) {
    // The head's stripped text only grows. Without a reading the tail's tidied text only grew too,
    // and both visible texts are prefixes of what it is now.
    if (!previous_tail_kept_) return before.head + std::min(before.tail, tail_now.size());
    const std::string_view tail_before = std::string_view(previous_tail_).substr(0, before.tail);
    return before.head + common_prefix(tail_before, head_now.substr(before.head), tail_now);
  }
  // One is the reply itself, the other its strip. The tidy of the reply is the reply up to the
  // first byte the tidy drops.
  const std::size_t stripped_size = before.changed ? before.head + before.tail : head_now.size() + tail_now.size();
  const std::size_t text_size = before.changed ? text_.size() : before.head;
  if (before.changed ? before.tidy_of_text : tidy_of_text()) {
    const std::size_t drop = before.changed ? before.first_drop : tail_state_.first_drop;
    return std::min({drop, stripped_size, text_size});
  }
  if (before.changed) {
    const std::string_view tail_before =
        std::string_view(previous_tail_kept_ ? previous_tail_ : tail_tidy_).substr(0, before.tail);
    const std::size_t in_head = common_prefix(std::string_view(committed_tidy_).substr(0, before.head), text_, {});
    if (in_head < before.head) return in_head;
    return in_head + common_prefix(tail_before, std::string_view(text_).substr(in_head), {});
  }
  return common_prefix(std::string_view(text_).substr(0, before.head), head_now, tail_now);
}

void TransportStripStream::grow(std::string_view added) {
  text_.append(added);
  scan_guards(added);
  if (frozen_at_marker_ && dsml_quiet_ && !closer_completed_ && !dsml_tag_completed_ && !frozen_window_qualifies(added)) {
    stale_ = true;  // the visible text stays as it is; the next reading covers these bytes
    return;
  }
  if (!stale_ && (markup_cut_ || added.find('>') == std::string_view::npos) && stream(added)) return;
  read_tail();
  // Under the leftover-markup cut a commit is not tried: it reads the prefix whole and mostly meets the
  // cut there and fails. What it would have moved into the head stays in the tail and is read with
  // it, which shows the same text.
  if (!sealed_ && !markup_cut_ && try_commit()) read_tail();
}

void TransportStripStream::scan_guards(std::string_view bytes) {
  for (const char raw : bytes) {
    const char lower = lower_byte(raw);
    roll_end(guard_raw_, lower, kMarkerBytes);
    if (guard_tag_.read(lower)) {
      // The reading left no opening tag (the DSML stage was quiet): a tag completed since pairs
      // only as the closer of an opening completed since, and an opening alone removes nothing.
      if (guard_tag_.may_close(guard_open_words_)) dsml_tag_completed_ = true;
      guard_open_words_ |= guard_tag_.completed_open_words;
    }
    if (lower == '>') {
      if (closer_pending_ && openings_left_) closer_completed_ = true;
      closer_pending_ = false;
    } else if (lower == 'l' || lower == 'y' || lower == 'e') {
      for (const std::string_view closer : kClosers) {
        if (std::string_view(guard_raw_).ends_with(closer)) closer_pending_ = true;
      }
    }
  }
}

// Whether a window of a '<' before or in the piece (its bytes are at the end of the text) starts to
// qualify while the visible text stands at a marker; windows that turn final are forgotten. The
// first piece after a reading takes the windows the reading left open.
bool TransportStripStream::frozen_window_qualifies(std::string_view added) {
  if (!stale_) {
    frozen_windows_.clear();
    for (const std::size_t lt : open_windows_) frozen_windows_.push_back(committed_ + lt);
  }
  const std::size_t base = text_.size() - added.size();
  for (std::size_t lt = added.find('<'); lt != std::string_view::npos; lt = added.find('<', lt + 1)) {
    frozen_windows_.push_back(base + lt);
  }
  bool qualified = false;
  std::erase_if(frozen_windows_, [&](std::size_t lt) {
    if (qualified) return false;
    const WindowReading reading = read_window(text_, lt);
    qualified = reading.qualifies;
    return reading.final && !reading.qualifies;
  });
  return qualified;
}

void TransportStripStream::read_tail() {
  stale_ = false;
  const std::string_view rest = std::string_view(text_).substr(committed_);
  reread_bytes_ += rest.size();
  DsmlStage dsml = run_dsml_stage(rest);
  const std::string_view stage1 = dsml.text;
  pairs_removed_ = dsml.pairs_removed;
  markup_cut_ = dsml.markup_start.has_value();
  dsml_quiet_ = !dsml.pairs_removed && dsml.settled && !markup_cut_;
  dsml_tag_completed_ = false;
  guard_open_words_ = 0;
  stage1_length_ = stage1.size();
  stage1_limit_ = dsml.markup_start.value_or(std::string_view::npos);

  open_windows_.clear();
  const std::size_t reach_from = stage1.size() > kWindowReach ? stage1.size() - kWindowReach : 0;
  for (std::size_t lt = stage1.find('<', reach_from); lt != std::string_view::npos && lt < stage1_limit_;
       lt = stage1.find('<', lt + 1)) {
    if (!read_window(stage1, lt).final) open_windows_.push_back(lt);
  }

  bool seal_candidate = false;
  opener_.reset();
  partial_ = false;
  marker_.reset();
  marker_shown_before_ = 0;
  recent_opens_.clear();
  stage2_recent_.clear();
  if (!previous_tail_kept_) {  // the first reading of a piece keeps the tail as it was shown
    tail_tidy_.swap(previous_tail_);
    previous_tail_kept_ = true;
  }
  tail_tidy_.clear();
  tail_state_ = committed_state_;
  if (markup_cut_) {
    // Everything from the cut on is gone: the visible text stays until a window before the cut
    // starts to qualify or a '>' arrives.
    const std::string_view cut = stage1.substr(0, dsml.partial_opener.value_or(*dsml.markup_start));
    const ToolCallStage tool_calls = run_tool_call_stage(cut);
    blocks_removed_ = tool_calls.blocks_removed;
    marker_ = tool_calls.marker;
    stage2_length_ = tool_calls.text.size();
    tidy_continue(std::string_view(tool_calls.text).substr(0, tool_calls.marker.value_or(std::string_view::npos)), tail_state_,
                  tail_tidy_);
    cut_open_words_ = dsml.waiting_words;
    cut_waiting_words_ = dsml.waiting_words;
    const std::size_t last_gt = stage1.rfind('>');
    cut_reach_closed_ = last_gt != std::string_view::npos && last_gt >= *dsml.markup_start + kWindowReach;
    cut_tag_.reset();
    for (const char byte : stage1.substr(last_gt == std::string_view::npos ? 0 : last_gt + 1)) {
      cut_tag_.read(lower_byte(byte));
    }
    seal_candidate = cut_is_final(rest, dsml);
  } else {
    const std::size_t last_lt = stage1.rfind('<');
    if (last_lt != std::string_view::npos && stage1.find('>', last_lt) == std::string_view::npos) {
      opener_.emplace();
      opener_->stage1_pos = last_lt;
      opener_->read_to = last_lt + 1;
    }
    const ToolCallStage tool_calls = run_tool_call_stage(stage1);
    blocks_removed_ = tool_calls.blocks_removed;
    openings_left_ = tool_calls.unclosed_words != 0;
    closer_pending_ = closer_waits_for_gt(tool_calls.text);
    stage2_length_ = 0;
    if (opener_) opener_->stage2_pos = tool_calls.text.size() - (stage1.size() - opener_->stage1_pos);
    feed_stage2(tool_calls.text);
    seal_candidate = marker_.has_value() && seals(dsml, tool_calls);
  }

  std::size_t keep_from = open_windows_.empty() ? stage1.size() : open_windows_.front();
  if (opener_) {
    read_opener(stage1, 0);
    keep_from = std::min(keep_from, opener_->read_to);
  }
  stage1_recent_start_ = keep_from;
  stage1_recent_.assign(stage1.substr(keep_from));
  frozen_at_marker_ = !markup_cut_ && marker_in_cut();
  sealed_ = seal_candidate && (frozen_at_marker_ || markup_cut_);
  closer_completed_ = false;
}

// Whether the leftover-markup cut of a reading is final. The visible text is the tail's DSML-stage text up
// to the cut, and which '<' is the first to qualify depends on no byte a window's reach past the cut:
// once a prefix of the tail that the DSML stage has settled (no opening left, none waited for on the
// way, every tag closed) gives a stage text that long, nothing appended can touch it. No pair can
// reach into such a prefix, and a removal after it joins nothing in it, so the tail's stage text starts
// with the prefix's however the reply goes on (the reading's own stage text is checked to).
// Prefixes of growing length are tried (an opening near the cut may find its closer further on), each
// four times the last past the reach, so the tries read at most about twice the tail.
bool TransportStripStream::cut_is_final(std::string_view rest, const DsmlStage& dsml) {
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t needed = *dsml.markup_start + kWindowReach;
  if (needed > rest.size()) return false;
  for (std::size_t step = 256;; step *= 4) {
    const std::size_t from = std::min(needed + step, rest.size());
    // The prefix ends before a '<' (or with the tail) and every '<' in it has its '>' in it: it ends
    // before the first '<' after the last '>' before that point.
    std::size_t end = std::min(rest.find('<', from), rest.size());
    const std::size_t gt = end == 0 ? npos : rest.rfind('>', end - 1);
    end = std::min(end, rest.find('<', gt == npos ? 0 : gt + 1));
    if (end >= needed) {
      const std::string_view prefix = rest.substr(0, end);
      reread_bytes_ += prefix.size();
      const DsmlStage settled = run_dsml_stage(prefix);
      const std::size_t lt = settled.text.rfind('<');
      const bool closed = lt == std::string::npos || settled.text.find('>', lt) != std::string::npos;
      if (settled.settled && settled.waiting_words == 0 && closed && settled.text.size() >= needed) {
        return settled.markup_start == dsml.markup_start && std::string_view(dsml.text).starts_with(settled.text);
      }
    }
    if (from == rest.size()) return false;
  }
}

// Whether the freeze at the marker is final. Nothing was removed, so positions in the text, the
// DSML stage's text and the tool-call stage's text agree. The marker is a closing tag, and no
// opening of any word was left, so no block can end around it. Every '<' before it has its '>'
// before it (a cut at the marker or after it leaves no partial opener before it) and its whole
// window, and no DSML opener is left: the DSML stage cannot change anything before the marker.
bool TransportStripStream::seals(const DsmlStage& dsml, const ToolCallStage& tool_calls) const {
  if (dsml.pairs_removed || !dsml.settled || tool_calls.blocks_removed || !tool_calls.settled) return false;
  const std::size_t marker = *marker_;
  if (!std::string_view(tool_calls.text).substr(marker).starts_with("</")) return false;
  if (dsml.text.find('>', marker) == std::string::npos) return false;
  if (marker > 0) {
    const std::size_t lt = dsml.text.rfind('<', marker - 1);
    if (lt != std::string::npos && dsml.text.find('>', lt) > marker) return false;
  }
  return std::none_of(open_windows_.begin(), open_windows_.end(), [&](std::size_t lt) { return lt < marker; });
}

// Reads the final characters after the trailing opener, `text` holding the stage-1 text from
// `offset`, and settles whether the opener is cut.
void TransportStripStream::read_opener(std::string_view text, std::size_t offset) {
  StripOpenerTail& opener = *opener_;
  std::size_t at = opener.read_to - offset;
  while (at < text.size() && is_final_character(text, at)) {
    char32_t c = 0;
    const std::size_t length = utf8_char_at(text, at, c);
    if (!is_white_space(c)) opener.add_character(text.substr(at, length));
    at += length;
  }
  opener.read_to = at + offset;
  StripOpenerTail settled = opener;
  while (at < text.size()) {
    char32_t c = 0;
    const std::size_t length = utf8_char_at(text, at, c);
    if (!is_white_space(c)) settled.add_character(text.substr(at, length));
    at += length;
  }
  partial_ = settled.cuts();
}

// Appends bytes to the tool-call stage's text: the tidy runs on, markers are looked for from every
// '<' not yet 11 bytes from the end, and the tidied length is noted at the '<' that may become cut
// points.
void TransportStripStream::feed_stage2(std::string_view bytes) {
  const std::size_t base = stage2_length_ - stage2_recent_.size();
  std::string& lower = stage2_scratch_;  // reused: no allocation per piece once it has grown
  lower.assign(stage2_recent_);
  for (const char byte : bytes) lower.push_back(lower_byte(byte));
  std::size_t done = 0;
  for (std::size_t lt = bytes.find('<'); lt != std::string_view::npos; lt = bytes.find('<', lt + 1)) {
    tidy_continue(bytes.substr(done, lt - done), tail_state_, tail_tidy_);
    done = lt;
    const std::size_t position = stage2_length_ + lt;
    if (opener_ && opener_->stage2_pos == position) opener_->shown_before = tail_tidy_.size();
    if (!marker_) recent_opens_.push_back({position, tail_tidy_.size()});
  }
  tidy_continue(bytes.substr(done), tail_state_, tail_tidy_);
  stage2_length_ += bytes.size();

  if (!marker_) {
    for (const StripRecentOpen& open : recent_opens_) {
      const std::string_view from = std::string_view(lower).substr(open.stage2_pos - base);
      for (const std::string_view marker : kMarkers) {
        if (from.starts_with(marker)) {
          marker_ = open.stage2_pos;
          marker_shown_before_ = open.shown_before;
          break;
        }
      }
      if (marker_) break;
    }
  }
  if (marker_) {
    recent_opens_.clear();
  } else {
    std::erase_if(recent_opens_,
                  [&](const StripRecentOpen& open) { return open.stage2_pos + kMarkerBytes <= stage2_length_; });
  }
  const std::size_t keep = std::min<std::size_t>(lower.size(), kMarkerBytes - 1);
  stage2_recent_.assign(lower, lower.size() - keep, keep);
  if (lower.capacity() > kTrimSlack) lower = std::string();  // a whole reading's room is not kept
}

bool TransportStripStream::stream(std::string_view added) {
  const std::size_t stage1_base = stage1_length_;
  const std::size_t stage2_base = stage2_length_;
  if (markup_cut_) {
    // A tag closed here that may close a pair: read the tail again. An opening tag at the end has
    // no closer after it and removes nothing, but a later closer may pair with it.
    for (const char byte : added) {
      if (!cut_tag_.read(lower_byte(byte))) continue;
      if (cut_tag_.may_close(cut_open_words_) && !closes_only_a_later_invoke()) return false;
      cut_open_words_ |= cut_tag_.completed_open_words;
    }
  }
  stage1_recent_.append(added);
  stage1_length_ += added.size();
  if (!markup_cut_) {
    for (std::size_t lt = added.find('<'); lt != std::string_view::npos; lt = added.find('<', lt + 1)) {
      open_windows_.push_back(stage1_base + lt);
      opener_.emplace();
      opener_->stage1_pos = stage1_base + lt;
      opener_->stage2_pos = stage2_base + lt;
      opener_->read_to = stage1_base + lt + 1;
    }
  }
  const std::string_view recent = stage1_recent_;
  bool qualified = false;
  std::erase_if(open_windows_, [&](std::size_t lt) {
    if (lt >= stage1_limit_ || qualified) return false;
    const WindowReading reading = read_window(recent, lt - stage1_recent_start_);
    if (reading.qualifies) qualified = true;
    return reading.final && !reading.qualifies;
  });
  if (qualified) return false;  // a new leftover-markup cut: read the tail again
  if (!markup_cut_) {
    if (opener_) read_opener(recent, stage1_recent_start_);
    feed_stage2(added);
    frozen_at_marker_ = marker_in_cut();
    if (frozen_at_marker_) openings_left_ = true;  // not read yet: an opening may be left
  }
  trim_stage1_recent();
  return true;
}

// Under the markup cut, whether the tag just completed can pair only with an invoke opening that came
// after the last reading, which cannot move the visible text. Invoke pairs are removed after the wrapper
// pairs, in one pass from the start: a tag that holds no wrapper word leaves the wrapper stage as it was,
// and with no invoke opening waiting at the reading the pass reaches the text read since as it did, so
// the pair it may now remove starts after the reading's last '>'. When that '>' lies a window's reach
// past the cut, the removal, and any tag it joins, leaves the text the visible text depends on alone.
bool TransportStripStream::closes_only_a_later_invoke() const {
  constexpr unsigned kInvoke = 1u << 2;
  return cut_reach_closed_ && (cut_waiting_words_ & kInvoke) == 0 && cut_tag_.completed_words == kInvoke;
}

void TransportStripStream::trim_stage1_recent() {
  std::size_t keep_from = stage1_length_;
  for (const std::size_t lt : open_windows_) {
    if (lt < stage1_limit_) keep_from = std::min(keep_from, lt);
  }
  if (opener_ && !markup_cut_) keep_from = std::min(keep_from, opener_->read_to);
  if (keep_from - stage1_recent_start_ < kTrimSlack) return;
  stage1_recent_.erase(0, keep_from - stage1_recent_start_);
  stage1_recent_start_ = keep_from;
}

// Moves into the head the longest prefix of the tail that the strip has settled for good: its
// '<' all have a '>' after them and whole windows, nothing in it is left open and nothing is cut.
bool TransportStripStream::try_commit() {
  const std::string_view rest = std::string_view(text_).substr(committed_);
  std::size_t length = rest.size();
  for (int tries = 0;; ++tries) {
    if (tries == 64 || length == 0) return false;
    const std::size_t lt = rest.rfind('<', length - 1);
    if (lt == std::string_view::npos) break;
    const std::string_view prefix = rest.substr(0, length);
    if (prefix.find('>', lt) != std::string_view::npos && read_window(prefix, lt).final) break;
    length = lt;
  }
  const std::string_view prefix = rest.substr(0, length);
  reread_bytes_ += length;
  const DsmlStage dsml = run_dsml_stage(prefix);
  if (!dsml.settled || dsml.markup_start || dsml.partial_opener) return false;
  const std::size_t lt = dsml.text.rfind('<');
  if (lt != std::string_view::npos && (dsml.text.find('>', lt) == std::string_view::npos || !read_window(dsml.text, lt).final)) return false;
  const ToolCallStage tool_calls = run_tool_call_stage(dsml.text);
  if (!tool_calls.settled || tool_calls.marker) return false;
  const std::size_t tool_lt = tool_calls.text.rfind('<');
  if (tool_lt != std::string_view::npos && tool_calls.text.find('>', tool_lt) == std::string_view::npos) return false;

  committed_ += length;
  tidy_continue(tool_calls.text, committed_state_, committed_tidy_);
  committed_changed_ = committed_changed_ || dsml.pairs_removed || tool_calls.blocks_removed;
  closer_pending_ = false;
  closer_completed_ = false;
  guard_tag_.reset();
  dsml_tag_completed_ = false;
  guard_raw_.clear();
  scan_guards(std::string_view(text_).substr(committed_));
  return true;
}

}  // namespace quorvex::llm
