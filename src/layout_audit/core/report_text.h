#pragma once
// Number and text forms of the report: fixed-point numbers rounded from their exact value with an
// exact tie to the even digit, padding and cuts counted in characters (Unicode scalar values).

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::layout_audit {

// The value with exactly `decimals` digits after the point (none and no point for 0); a negative
// value keeps its minus sign also when it rounds to zero.
std::string fixed(double value, int decimals);

// The text padded with spaces on the right (left-aligned) or on the left (right-aligned) to
// `width` characters; a longer text is returned whole.
std::string pad_right(std::string_view text, std::size_t width);
std::string pad_left(std::string_view text, std::size_t width);

}  // namespace quorvex::layout_audit
