#pragma once
// The content security policy every embedded HTML page is served with: only
// the application's own scripts (the script files and the page's inline
// scripts, each by its hash), connections only to the application itself,
// https and this computer, and local files only through the asset protocol.

#include <span>
#include <string>
#include <string_view>

namespace quorvex::assets {

struct PolicyHashes {
  std::span<const std::string_view> script_files;    // "'sha256-...'" per script file
  std::span<const std::string_view> inline_scripts;  // per inline script of the page
  std::span<const std::string_view> inline_styles;   // per inline style element of the page
};

std::string content_security_policy(const PolicyHashes& hashes);

// The policy of one embedded page ("/index.html"), from the asset table's hashes.
std::string page_content_security_policy(std::string_view page_path);

}  // namespace quorvex::assets
