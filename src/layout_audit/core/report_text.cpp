#include "layout_audit/core/report_text.h"

#include <charconv>

#include "support/text_clip.h"

namespace quorvex::layout_audit {

std::string fixed(double value, int decimals) {
  // The exact decimal expansion rounded to nearest, an exact tie to even; unlike printf, never in
  // the decimal comma of a locale the window toolkit may have set.
  char buffer[512];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc{}) return {};
  return std::string(buffer, written.ptr);
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t chars = character_count(text);
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t chars = character_count(text);
  std::string out;
  if (chars < width) out.append(width - chars, ' ');
  out += text;
  return out;
}

}  // namespace quorvex::layout_audit
