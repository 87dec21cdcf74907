#include "agent/side_calls/verification_output.h"

#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kTailLines = 48;
constexpr std::size_t kMaxTailBytes = 2400;
constexpr std::size_t kKeptTailBytes = 2398;

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool terminal_receipt_succeeded(const terminal::TerminalEvent& event) {
  if (ascii_lower(trim_white_space(event.status)) != "completed") return false;
  return !event.exit_code || *event.exit_code == 0;
}

std::string output_tail(std::string_view output) {
  std::string text;
  text.reserve(output.size());
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    text += output[i];
  }
  std::string_view body = text;
  if (body.ends_with('\n')) body.remove_suffix(1);
  // Start of the last 48 lines: just after the 48th line break from the end.
  std::size_t start = 0;
  std::size_t breaks = 0;
  for (std::size_t i = body.size(); i > 0; --i) {
    if (body[i - 1] == '\n' && ++breaks == kTailLines) {
      start = i;
      break;
    }
  }
  const std::string_view tail = trim_white_space(body.substr(start));
  if (tail.size() <= kMaxTailBytes) return std::string(tail);
  std::size_t cut = tail.size() - kKeptTailBytes;
  while (cut < tail.size() && is_continuation_byte(tail[cut])) ++cut;
  return "…\n" + std::string(trim_white_space(tail.substr(cut)));
}

}  // namespace quorvex::tools
