#pragma once
// Text helpers of the HTTP client: header lines lose their surrounding blanks and line end (names
// compare through ascii_equal_ignoring_case, support/text.h).

#include <string_view>

namespace quorvex::http::detail {

std::string_view trim_header_text(std::string_view text);

}  // namespace quorvex::http::detail
