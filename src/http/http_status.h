#pragma once
// Texts of HTTP status codes.

#include <string_view>

namespace quorvex::http {

// The standard reason phrase of an HTTP status ("Too Many Requests"), or "<unknown status code>".
std::string_view http_reason_phrase(int status);

}  // namespace quorvex::http
