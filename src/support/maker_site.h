#pragma once
// The address of the maker's web site: the application names itself by it to the model providers
// it calls (OpenRouter's HTTP-Referer, beside the title "Quorvex").

#include <string_view>

namespace quorvex {

inline constexpr std::string_view kMakerSiteAddress = "https://quorvex.dev";

}  // namespace quorvex
