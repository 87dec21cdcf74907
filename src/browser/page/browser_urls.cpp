#include "browser/page/browser_urls.h"

#include <array>

#include "support/text.h"

namespace quorvex::browser {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The scheme the text starts with, lower-cased (also with blanks or controls before the colon,
// which the browser would strip); empty when the text starts with none.
std::string address_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme;
  for (char c : ascii_lower(text.substr(0, colon))) {
    if (static_cast<unsigned char>(c) <= 0x20U) continue;
    const bool letter = c >= 'a' && c <= 'z';
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return {};
    scheme += c;
  }
  return scheme;
}

// The browser's local schemes that a tab may come to show (is_browser_local_address).
constexpr std::array<std::string_view, 6> kLocalPageSchemes{"view-source", "chrome",           "chrome-untrusted",
                                                            "devtools",    "chrome-extension", "filesystem"};

// Schemes the model's address may never name: the application's own, the browser's local ones,
// and addresses that run script in the current page or name the browser's other pages.
constexpr std::array<std::string_view, 8> kRefusedSchemes{"quorvex-app", "quorvex-asset", "chrome-search", "chrome-error",
                                                          "chrome-native", "blob",     "javascript",    "about"};

bool is_refused_scheme(std::string_view scheme) {
  for (std::string_view each : kLocalPageSchemes) {
    if (scheme == each) return true;
  }
  for (std::string_view each : kRefusedSchemes) {
    if (scheme == each) return true;
  }
  return false;
}

bool is_about_blank(std::string_view url) {
  const std::string lower = ascii_lower(url);
  return lower == "about:blank" || lower.rfind("about:blank#", 0) == 0 || lower.rfind("about:blank?", 0) == 0;
}

std::optional<std::string> expand_local_browser_path(std::string_view text,
                                                     const std::optional<std::filesystem::path>& home) {
  if (starts_with(text, "/")) return std::string(text);
  if (!home.has_value() || home->empty()) return std::nullopt;
  if (text == "~") return home->string();
  if (starts_with(text, "~/")) return (*home / std::string(text.substr(2))).string();
  return std::nullopt;
}

}  // namespace

Result<std::string> normalize_browser_url(std::string_view text, const std::optional<std::filesystem::path>& home) {
  std::string_view url = trim_white_space(text);
  if (url.empty()) return Err("URL is empty.");
  if (is_refused_scheme(address_scheme(url)) && !is_about_blank(url)) return Err(std::string(kAddressNotOpen));
  for (std::string_view scheme : {"http://", "https://", "file://", "about:", "data:"}) {
    if (starts_with(url, scheme)) return std::string(url);
  }
  if (starts_with(url, "/") || url == "~" || starts_with(url, "~/")) {
    if (auto path = expand_local_browser_path(url, home)) return "file://" + *path;
  }
  if (starts_with(url, "localhost") || starts_with(url, "127.0.0.1")) return "http://" + std::string(url);
  return "https://" + std::string(url);
}

bool is_browser_local_address(std::string_view url) {
  url = trim_white_space(url);
  const std::string scheme = address_scheme(url);
  for (std::string_view each : kLocalPageSchemes) {
    if (scheme == each) return true;
  }
  if (scheme != "blob") return false;
  // A blob address carries the origin of the page that made it: "blob:null/...", "blob:file:///...".
  const std::string inner = ascii_lower(url.substr(url.find(':') + 1));
  return inner.rfind("null", 0) == 0 || inner.rfind("file:", 0) == 0;
}

bool is_blank_browser_url(std::string_view text) {
  std::string url = ascii_lower(trim_white_space(text));
  if (url.empty() || url == "about:blank") return true;
  for (std::string_view prefix : {"chrome://newtab", "chrome://new-tab-page", "chrome://welcome"}) {
    if (starts_with(url, prefix)) return true;
  }
  return false;
}

std::string browser_display_url(std::string_view text) {
  std::string_view url = trim_white_space(text);
  url = url.substr(0, url.find('#'));
  if (url.size() < 5) return std::string(url);
  if (starts_with(url, "file:")) {
    while (starts_with(url, "file://")) url.remove_prefix(7);
    return std::string(url);
  }
  for (std::string_view scheme : {"https://", "http://"}) {
    if (!starts_with(url, scheme)) continue;
    std::string_view rest = url.substr(scheme.size());
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    return std::string(scheme) + std::string(host) + "/" + std::string(path);
  }
  return std::string(url);
}

bool same_browser_page(std::string_view a, std::string_view b) {
  if (is_blank_browser_url(a)) return false;
  return browser_display_url(a) == browser_display_url(b);
}

std::string inspected_summary_line(std::string_view requested_url, std::string_view final_url) {
  std::string_view shown = is_blank(final_url) ? requested_url : final_url;
  if (browser_display_url(shown) == browser_display_url(requested_url)) return "Inspected " + std::string(shown);
  return "Inspected " + std::string(requested_url) + " → " + std::string(shown);
}

std::optional<std::string> non_empty_str(const std::optional<std::string>& text) {
  if (!text.has_value()) return std::nullopt;
  std::string value = quorvex::trimmed(*text);
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace quorvex::browser
