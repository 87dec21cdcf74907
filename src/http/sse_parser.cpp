#include "http/sse_parser.h"

namespace quorvex::http {

bool SseParser::feed(std::string_view bytes, const std::function<void(SseEvent event)>& on_event) {
  if (failed_) return false;
  // A byte order mark before the first line is skipped, even when it arrives byte by byte.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (!started_ && !bytes.empty()) {
    if (bytes.front() == kByteOrderMark[bom_seen_]) {
      bytes.remove_prefix(1);
      if (++bom_seen_ == kByteOrderMark.size()) started_ = true;
      continue;
    }
    line_.append(kByteOrderMark.substr(0, bom_seen_));  // the start of a mark that was none
    started_ = true;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') {
      after_cr_ = false;
      continue;
    }
    if (c == '\n' && after_cr_) {  // the second half of "\r\n"
      after_cr_ = false;
      start = i + 1;
      continue;
    }
    after_cr_ = c == '\r';
    line_.append(bytes.substr(start, i - start));
    start = i + 1;
    if (event_bytes_ + line_.size() > max_event_bytes_) {
      failed_ = true;
      return false;
    }
    std::string line = std::move(line_);
    line_.clear();
    take_line(line, on_event);
  }
  line_.append(bytes.substr(start));
  if (event_bytes_ + line_.size() > max_event_bytes_) {
    failed_ = true;
    return false;
  }
  return true;
}

void SseParser::take_line(std::string_view line, const std::function<void(SseEvent event)>& on_event) {
  if (line.empty()) {
    if (has_data_) {
      SseEvent event = std::move(pending_);
      on_event(std::move(event));
    }
    pending_ = SseEvent{};
    has_data_ = false;
    event_bytes_ = 0;
    return;
  }
  event_bytes_ += line.size();
  if (line.front() == ':') return;
  const std::size_t colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  if (field == "data") {
    if (has_data_) pending_.data += '\n';
    pending_.data.append(value);
    has_data_ = true;
  } else if (field == "event") {
    pending_.event.assign(value);
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) pending_.id.assign(value);
  }
}

}  // namespace quorvex::http
