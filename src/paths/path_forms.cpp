#include "paths/path_forms.h"

#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::paths {
namespace {

// The text without its leading slashes.
std::string_view without_leading_slashes(std::string_view text) {
  const std::size_t start = text.find_first_not_of('/');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

std::string relative_path_form(std::string_view text) {
  return std::string(without_leading_slashes(forward_slashes(trim_white_space(text))));
}

std::string rooted_path_form(std::string_view text) { return "/" + relative_path_form(text); }

std::string untrimmed_rooted_path_form(std::string_view text) {
  const std::string folded = forward_slashes(text);
  return "/" + std::string(without_leading_slashes(folded));
}

std::string rooted_path_form_or_empty(std::string_view text) {
  std::string relative = relative_path_form(text);
  return relative.empty() ? relative : "/" + relative;
}

std::string rooted_path_form_without_trailing_slashes(std::string_view text) {
  if (trim_white_space(text).empty()) return {};
  std::string rooted = rooted_path_form(text);
  while (rooted.size() > 1 && rooted.back() == '/') rooted.pop_back();
  return rooted;
}

std::string rooted_path_form_merging_slash_pairs(std::string_view text) {
  const std::string relative = relative_path_form(text);
  std::string out = "/";
  out.reserve(relative.size() + 1);
  for (std::size_t i = 0; i < relative.size(); ++i) {
    out.push_back(relative[i]);
    if (relative[i] == '/' && i + 1 < relative.size() && relative[i + 1] == '/') ++i;  // a pair becomes one
  }
  return out;
}

}  // namespace quorvex::paths
