#include "terminal/output_buffer.h"

namespace quorvex::terminal {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The largest cut at or below `limit` that falls between characters.
std::size_t character_cut(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && is_continuation(text[limit])) --limit;
  return limit;
}

}  // namespace

std::string dropped_output_marker(std::uint64_t bytes) {
  return "\n[... " + std::to_string(bytes) + " bytes of output dropped ...]\n";
}

OutputBuffer::OutputBuffer(OutputLimits limits) : limits_(limits) {}

void OutputBuffer::append(std::string_view text) {
  received_ += text.size();
  if (!head_closed_) {
    const std::size_t room = limits_.head_bytes - head_.size();
    const std::size_t taken = character_cut(text, room);
    head_.append(text.substr(0, taken));
    text.remove_prefix(taken);
    if (text.empty()) {
      tail_begin_ = received_;
      return;
    }
    head_closed_ = true;
    tail_begin_ = head_.size();
  }
  // The tail lives in room for twice its bound: the front that is no longer kept is dropped only when the
  // next text would not fit, so each byte is moved at most once and the room never grows.
  const std::size_t room = 2 * limits_.tail_bytes;
  if (tail_.capacity() < room) tail_.reserve(room);
  if (tail_skip_ > 0 && tail_.size() + text.size() > room) {
    tail_.erase(0, tail_skip_);
    tail_skip_ = 0;
  }
  tail_.append(text);
  const std::size_t kept = tail_.size() - tail_skip_;
  if (kept > limits_.tail_bytes) {
    std::size_t skip = tail_.size() - limits_.tail_bytes;
    while (skip < tail_.size() && is_continuation(tail_[skip])) ++skip;
    tail_begin_ += skip - tail_skip_;
    tail_skip_ = skip;
  }
}

std::string OutputBuffer::text() const {
  // Made in one room of its final size: the tail is most of it, and growing into it would copy the
  // head again and touch twice the memory.
  const std::string marker = dropped() > 0 ? dropped_output_marker(dropped()) : std::string();
  const std::string_view kept_tail = tail();
  std::string out;
  out.reserve(head_.size() + marker.size() + kept_tail.size());
  out.append(head_);
  out.append(marker);
  out.append(kept_tail);
  return out;
}

std::string OutputBuffer::text_since(std::uint64_t from) const {
  if (from >= received_) return {};
  std::string out;
  if (from < head_.size()) {
    out.append(std::string_view(head_).substr(static_cast<std::size_t>(from)));
    from = head_.size();
  }
  if (from < tail_begin_) {
    out += dropped_output_marker(tail_begin_ - from);
    from = tail_begin_;
  }
  out.append(tail().substr(static_cast<std::size_t>(from - tail_begin_)));
  return out;
}

}  // namespace quorvex::terminal
