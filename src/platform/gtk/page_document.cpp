#include "platform/gtk/page_document.h"

#include <array>
#include <cctype>
#include <cstddef>

#include "support/text.h"

namespace quorvex::platform::gtk {
namespace {

// Just past the '>' of the page's <head> start tag ("<head>" or "<head ...>", not "<header>").
std::optional<std::size_t> after_head_tag(std::string_view html) {
  const std::string lowered = ascii_lower(html);  // same length and offsets as the page
  for (std::size_t at = lowered.find("<head"); at != std::string::npos; at = lowered.find("<head", at + 1)) {
    const std::size_t next = at + 5;
    if (next >= html.size()) return std::nullopt;
    const char c = html[next];
    if (c != '>' && c != '/' && !std::isspace(static_cast<unsigned char>(c))) continue;
    const std::size_t close = html.find('>', next);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
  }
  return std::nullopt;
}

// Directives a policy delivered by a <meta> element does not enforce.
bool needs_the_header(std::string_view policy) {
  static constexpr std::array<std::string_view, 4> kHeaderOnly = {"frame-ancestors", "report-uri", "report-to",
                                                                  "sandbox"};
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = policy.substr(start, end - start);
    while (!directive.empty() && std::isspace(static_cast<unsigned char>(directive.front()))) directive.remove_prefix(1);
    std::size_t name_end = 0;
    while (name_end < directive.size() && !std::isspace(static_cast<unsigned char>(directive[name_end]))) ++name_end;
    const std::string name = ascii_lower(directive.substr(0, name_end));
    for (std::string_view header_only : kHeaderOnly) {
      if (name == header_only) return true;
    }
    start = end + 1;
  }
  return false;
}

void append_attribute_text(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

std::optional<std::string> page_with_policy_element(std::string_view html, std::string_view policy) {
  const std::optional<std::size_t> insert_at = after_head_tag(html);
  if (!insert_at) return std::nullopt;
  if (policy.empty()) return std::string(html);
  if (needs_the_header(policy)) return std::nullopt;
  std::string out;
  out.reserve(html.size() + policy.size() + 64);
  out.append(html.substr(0, *insert_at));
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  append_attribute_text(out, policy);
  out += "\">";
  out.append(html.substr(*insert_at));
  return out;
}

bool is_html(std::string_view content_type) {
  std::string_view bare = content_type.substr(0, content_type.find(';'));
  while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
  return ascii_lower(bare) == "text/html";
}

std::string charset_of(std::string_view content_type) {
  const std::size_t at = ascii_lower(content_type).find("charset=");
  if (at == std::string::npos) return std::string();
  std::string_view value = content_type.substr(at + 8);
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '"')) value.remove_suffix(1);
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  return std::string(value);
}

}  // namespace quorvex::platform::gtk
