#include "platform/gtk/page_address.h"

#include <cctype>

#include "shell/backend.h"

namespace quorvex::platform::gtk {
namespace {

std::string origin_prefix() { return std::string(shell::kPageScheme) + "://" + std::string(kPageHost); }

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    char decoded = static_cast<char>(high * 16 + low);
    if (decoded == '\0') return std::nullopt;
    out.push_back(decoded);
    i += 2;
  }
  return out;
}

}  // namespace

std::string page_address(std::string_view page) {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return origin_prefix() + "/" + std::string(page);
}

std::optional<std::string> asset_path_of(std::string_view address) {
  const std::string prefix = origin_prefix();
  if (!starts_with_ci(address, prefix)) return std::nullopt;
  std::string_view rest = address.substr(prefix.size());
  // The host must end here: "quorvex-app://localhost.evil/" is another host.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  std::size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  auto path = percent_decode(rest);
  if (!path) return std::nullopt;
  if (path->empty() || *path == "/") return std::string("/index.html");
  return path;
}

bool is_app_address(std::string_view address) { return asset_path_of(address).has_value(); }

std::string local_file_address(std::string_view absolute_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = std::string(shell::kLocalFileScheme) + "://" + std::string(kPageHost);
  for (unsigned char c : absolute_path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> local_file_path_of(std::string_view address) {
  const std::string prefix = std::string(shell::kLocalFileScheme) + "://" + std::string(kPageHost);
  if (!starts_with_ci(address, prefix)) return std::nullopt;
  std::string_view rest = address.substr(prefix.size());
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  auto path = percent_decode(rest);
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  return path;
}

bool may_navigate_to(std::string_view address) {
  if (is_app_address(address) || local_file_path_of(address)) return true;
  for (std::string_view local : {"about:", "data:", "blob:"}) {
    if (starts_with_ci(address, local)) return true;
  }
  return false;
}

}  // namespace quorvex::platform::gtk
