#include "layout_audit/core/css_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvex::layout_audit {
namespace {

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// A run of digits and points as a decimal number; none for a lone point or a run like 1.2.3.
std::optional<double> run_number(std::string_view run) {
  if (std::count(run.begin(), run.end(), '.') > 1) return std::nullopt;
  if (run.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto parsed = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  if (parsed.ec != std::errc{}) return std::nullopt;
  // "5." is 5: the point may close the run.
  const char* end = run.data() + run.size();
  if (parsed.ptr != end && !(parsed.ptr + 1 == end && *parsed.ptr == '.')) return std::nullopt;
  return value;
}

double linear_channel(double c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace

std::optional<CssColor> parse_css_color(std::string_view text) {
  if (text.empty() || text == "transparent") return std::nullopt;
  double numbers[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size() && count < 4) {
    if (!is_number_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_number_char(text[end])) ++end;
    if (std::optional<double> value = run_number(text.substr(i, end - i))) numbers[count++] = *value;
    i = end;
  }
  if (count < 3) return std::nullopt;
  return CssColor{numbers[0], numbers[1], numbers[2], count > 3 ? numbers[3] : 1.0};
}

double relative_luminance(double r, double g, double b) {
  return 0.2126 * linear_channel(r) + 0.7152 * linear_channel(g) + 0.0722 * linear_channel(b);
}

double contrast_ratio(const CssColor& first, const CssColor& second) {
  const double l1 = relative_luminance(first.r, first.g, first.b);
  const double l2 = relative_luminance(second.r, second.g, second.b);
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

}  // namespace quorvex::layout_audit
