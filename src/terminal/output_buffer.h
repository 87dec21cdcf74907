#pragma once
// The kept output of a session: the first bytes (the head) and the last bytes (the tail) of everything the
// child wrote, with a marker that says how much was dropped between them, so memory stays bounded under
// endless output. Offsets count every byte received, kept or dropped. Texts are appended as whole UTF-8
// characters and every cut falls between characters.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_session.h"

namespace quorvex::terminal {

class OutputBuffer {
 public:
  explicit OutputBuffer(OutputLimits limits = {});

  void append(std::string_view text);

  // Head, the dropped marker when anything was dropped, tail.
  std::string text() const;
  // What arrived from offset `from` on (a value of received() taken earlier); when part of it was dropped,
  // the marker of that part comes first and then the kept tail.
  std::string text_since(std::uint64_t from) const;

  std::uint64_t received() const { return received_; }
  std::uint64_t dropped() const { return tail_begin_ - head_.size(); }
  // The bytes held in memory (kept text and the room of the tail's compaction).
  std::size_t held_bytes() const { return head_.capacity() + tail_.capacity(); }

 private:
  std::string_view tail() const { return std::string_view(tail_).substr(tail_skip_); }

  OutputLimits limits_;
  std::string head_;
  bool head_closed_ = false;
  std::string tail_;
  std::size_t tail_skip_ = 0;     // bytes at the front of tail_ that are no longer kept
  std::uint64_t tail_begin_ = 0;  // offset of the first kept tail byte
  std::uint64_t received_ = 0;
};

// "\n[... 1234 bytes of output dropped ...]\n"
std::string dropped_output_marker(std::uint64_t bytes);

}  // namespace quorvex::terminal
