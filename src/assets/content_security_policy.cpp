#include "assets/content_security_policy.h"

#include <vector>

#include "assets/embedded_asset_table.h"
#include "shell/backend.h"

namespace quorvex::assets {
namespace {

void append_sources(std::string& out, std::span<const std::string_view> sources) {
  for (std::string_view source : sources) {
    out += ' ';
    out += source;
  }
}

}  // namespace

std::string content_security_policy(const PolicyHashes& hashes) {
  const std::string local_files = std::string(shell::kLocalFileScheme) + ":";
  // Loopback in the forms a page names it; any port.
  constexpr std::string_view kLoopback =
      " http://127.0.0.1:* http://localhost:* http://[::1]:* ws://127.0.0.1:* ws://localhost:* ws://[::1]:*";

  std::string policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  append_sources(policy, hashes.inline_scripts);
  append_sources(policy, hashes.script_files);
  policy += "; style-src 'self'";
  append_sources(policy, hashes.inline_styles);
  policy += "; img-src 'self' data: blob: " + local_files;
  policy += "; media-src 'self' data: blob: " + local_files;
  policy += "; font-src 'self' data:";
  policy += "; connect-src 'self' https:";
  policy += kLoopback;
  policy += "; worker-src 'self' blob:";
  policy += "; frame-src 'self' blob: " + local_files;
  policy += "; object-src 'none'; base-uri 'self'; form-action 'self'";
  return policy;
}

std::string page_content_security_policy(std::string_view page_path) {
  std::vector<std::string_view> scripts;
  std::vector<std::string_view> styles;
  for (const EmbeddedPageHash& entry : embedded_page_hashes()) {
    if (entry.page != page_path) continue;
    (entry.kind == "style" ? styles : scripts).push_back(entry.hash);
  }
  return content_security_policy(PolicyHashes{embedded_script_hashes(), scripts, styles});
}

}  // namespace quorvex::assets
