#pragma once
// Text helpers of the HTTP client: header names compare without case, header
// lines lose their surrounding blanks and line end.

#include <string_view>

namespace quorvex::http::detail {

bool iequals(std::string_view a, std::string_view b);
std::string_view trim_header_text(std::string_view text);

}  // namespace quorvex::http::detail
