#include "http/sse_parser.h"

#include <cstring>
#include <limits>

namespace quorvex::http {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The value of a `retry` field: none unless it is all ASCII digits (a huge one saturates).
std::optional<std::uint64_t> retry_value(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      number = std::numeric_limits<std::uint64_t>::max();
    } else {
      number = number * 10 + digit;
    }
  }
  return number;
}

}  // namespace

void SseParser::take(std::string_view bytes) {
  // An event still viewed in bytes the caller stopped reading is dropped with them.
  if (handed_out_ || data_borrowed_) {
    clear_event();
    handed_out_ = false;
  }
  input_ = bytes;
  at_ = 0;
}

void SseParser::clear_event() {
  has_data_ = false;
  data_borrowed_ = false;
  data_view_ = {};
  data_.clear();
  type_.clear();
}

// Every line, whole or unfinished, is checked with what the event holds before it: the verdict is
// then the same however the stream is cut.
bool SseParser::within_limit(std::size_t line) const {
  return data().size() + type_.size() + line <= max_event_bytes_;
}

SseNext SseParser::next() {
  if (failed_) return {SseStatus::too_large, {}};
  if (handed_out_) {
    clear_event();
    handed_out_ = false;
  }
  // A byte order mark before the first line is skipped, even when it arrives byte by byte.
  while (!started_ && at_ < input_.size()) {
    if (input_[at_] == kByteOrderMark[bom_seen_]) {
      ++at_;
      if (++bom_seen_ == kByteOrderMark.size()) started_ = true;
      continue;
    }
    line_.append(kByteOrderMark.substr(0, bom_seen_));  // the start of a mark that was none
    started_ = true;
  }
  while (at_ < input_.size()) {
    if (after_cr_) {  // the second half of "\r\n"
      after_cr_ = false;
      if (input_[at_] == '\n') {
        ++at_;
        continue;
      }
    }
    const char* begin = input_.data() + at_;
    const std::size_t rest = input_.size() - at_;
    const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', rest));
    const std::size_t before_feed = feed != nullptr ? static_cast<std::size_t>(feed - begin) : rest;
    const auto* carriage = static_cast<const char*>(std::memchr(begin, '\r', before_feed));
    if (feed == nullptr && carriage == nullptr) {
      line_.append(begin, rest);
      at_ = input_.size();
      if (!within_limit(line_.size())) {
        failed_ = true;
        return {SseStatus::too_large, {}};
      }
      break;
    }
    const std::size_t length = carriage != nullptr ? static_cast<std::size_t>(carriage - begin) : before_feed;
    at_ += length + 1;
    if (carriage != nullptr) {
      if (at_ == input_.size()) {
        after_cr_ = true;
      } else if (input_[at_] == '\n') {
        ++at_;
      }
    }
    if (!within_limit(line_.size() + length)) {
      failed_ = true;
      return {SseStatus::too_large, {}};
    }
    bool ended = false;
    if (line_.empty()) {
      ended = take_line(std::string_view(begin, length), true);
    } else {
      line_.append(begin, length);
      ended = take_line(line_, false);
      line_.clear();
    }
    if (ended) {
      handed_out_ = true;
      return {SseStatus::event, SseEvent{type_, data(), last_event_id_}};
    }
  }
  // The bytes go back to the caller: data still viewed in them is copied first.
  if (data_borrowed_) {
    data_.assign(data_view_);
    data_borrowed_ = false;
    data_view_ = {};
  }
  input_ = {};
  at_ = 0;
  return {SseStatus::more, {}};
}

bool SseParser::take_line(std::string_view line, bool from_input) {
  if (line.empty()) {
    if (id_named_) {
      last_event_id_ = id_buffer_;
      id_named_ = false;
    }
    if (has_data_) return true;
    type_.clear();
    return false;
  }
  if (line.front() == ':') return false;
  const std::size_t colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  if (field == "data") {
    if (!has_data_) {
      has_data_ = true;
      if (from_input) {
        data_borrowed_ = true;
        data_view_ = value;
      } else {
        data_.assign(value);
      }
    } else {
      if (data_borrowed_) {
        data_.assign(data_view_);
        data_borrowed_ = false;
        data_view_ = {};
      }
      data_ += '\n';
      data_.append(value);
    }
  } else if (field == "event") {
    type_.assign(value);
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) {
      id_buffer_.assign(value);
      id_named_ = true;
    }
  } else if (field == "retry") {
    if (auto retry = retry_value(value)) retry_ms_ = retry;
  }
  return false;
}

}  // namespace quorvex::http
