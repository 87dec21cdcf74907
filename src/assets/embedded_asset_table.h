#pragma once
// The generated asset table's own declarations, kept free of heavy includes
// so the generated source (several megabytes of literals) compiles quickly.
// Everything else about assets is in embedded_assets.h.

#include <cstddef>
#include <span>
#include <string_view>

namespace quorvex::assets {

struct EmbeddedAsset {
  std::string_view path;        // absolute request path
  std::string_view compressed;  // Brotli stream
  std::size_t size = 0;         // uncompressed size
};

// The hash of one inline element of an HTML page, for the page's content
// security policy.
struct EmbeddedPageHash {
  std::string_view page;  // "/index.html"
  std::string_view kind;  // "script" or "style"
  std::string_view hash;  // "'sha256-<base64>'"
};

// Sorted by path (byte order).
std::span<const EmbeddedAsset> embedded_assets();
std::span<const std::string_view> embedded_script_hashes();
// In page order, then document order.
std::span<const EmbeddedPageHash> embedded_page_hashes();

}  // namespace quorvex::assets
