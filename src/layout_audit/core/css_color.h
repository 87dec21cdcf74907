#pragma once
// Colour texts of the browser's computed style (rgb(17, 24, 39), rgba(0, 0, 0, 0), color(srgb 1 0 0))
// read as numbers, and the relative luminance and contrast ratio of WCAG 2.

#include <optional>
#include <string_view>

namespace quorvex::layout_audit {

struct CssColor {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
};

// The first three numbers of the text (runs of digits and points) as red, green and blue and the
// fourth as alpha (1 when there is none); none for an empty text, "transparent", or fewer than
// three numbers. Nothing is clamped or scaled.
std::optional<CssColor> parse_css_color(std::string_view text);

// For channels 0 to 255: 0 (black) to 1 (white).
double relative_luminance(double r, double g, double b);
// 1 to 21; alpha takes no part.
double contrast_ratio(const CssColor& first, const CssColor& second);

}  // namespace quorvex::layout_audit
