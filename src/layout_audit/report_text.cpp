#include "layout_audit/report_text.h"

#include <charconv>

#include "support/text.h"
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

std::string_view trimmed_text(std::string_view text) { return trim_white_space(text); }

std::string fill(std::string_view templ, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ.compare(i, 2, "{}") == 0 && next != args.end()) {
      out += *next++;
      i += 2;
      continue;
    }
    out += templ[i++];
  }
  return out;
}

}  // namespace quorvex::layout_audit
