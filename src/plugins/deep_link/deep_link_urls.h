#pragma once
// Which addresses count as this application's deep links.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::plugins::deep_link {

// Longest address accepted; longer ones are not deep links.
inline constexpr std::size_t kMaxDeepLinkLength = 8192;

// The "desktop" schemes of {"desktop": {"schemes": ["quorvex"]}}, lower-cased.
// A scheme must be a valid URL scheme (a letter, then letters, digits, "+",
// "-" or ".").
Result<std::vector<std::string>> read_deep_link_schemes(const Json& settings);

// True when `url` starts with one of the schemes and ":" (schemes compare
// case-insensitively) and holds no white space or control characters.
bool is_deep_link(std::string_view url, const std::vector<std::string>& schemes);

// The arguments that are deep links, in order.
std::vector<std::string> deep_links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

}  // namespace quorvex::plugins::deep_link
