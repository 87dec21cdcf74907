#include "plugins/deep_link/deep_link_urls.h"

#include <algorithm>
#include <cctype>

namespace quorvex::plugins::deep_link {
namespace {

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

Result<std::vector<std::string>> read_deep_link_schemes(const Json& settings) {
  std::vector<std::string> schemes;
  if (!settings.is_object()) return Err("the deep-link settings are not an object");
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return schemes;
  auto list = desktop->find("schemes");
  if (list == desktop->end() || list->is_null()) return schemes;
  if (!list->is_array()) return Err("the deep-link schemes are not a list");
  for (const auto& scheme : *list) {
    if (!scheme.is_string() || !valid_scheme(scheme.get<std::string>())) {
      return Err("invalid deep-link scheme: " + scheme.dump());
    }
    schemes.push_back(lower(scheme.get<std::string>()));
  }
  return schemes;
}

bool is_deep_link(std::string_view url, const std::vector<std::string>& schemes) {
  if (url.size() > kMaxDeepLinkLength) return false;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
  return clean && to_json_text(Json(std::string(url))).ok();  // valid UTF-8
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    if (is_deep_link(arg, schemes)) links.push_back(arg);
  }
  return links;
}

}  // namespace quorvex::plugins::deep_link
