#pragma once
// Percent-encoding a text for use inside a URL.

#include <string>
#include <string_view>

namespace quorvex::tools {

// Byte by byte: ASCII letters, digits and "-", ".", "_", "~" kept (RFC 3986's unreserved set); a space
// "%20"; every other byte "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

}  // namespace quorvex::tools
