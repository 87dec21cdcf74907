#include "assets/embedded_assets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <brotli/decode.h>

#include "assets/content_security_policy.h"
#include "support/mime_types.h"
#include "support/read_only_pages.h"
#include "support/text.h"

namespace quorvex::assets {

const EmbeddedAsset* find_asset(std::string_view request_path) {
  const auto assets = embedded_assets();
  auto it = std::lower_bound(assets.begin(), assets.end(), request_path,
                             [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  if (it == assets.end() || it->path != request_path) return nullptr;
  return &*it;
}

std::optional<std::string> read_asset(std::string_view request_path) {
  const EmbeddedAsset* asset = find_asset(request_path);
  if (asset == nullptr) return std::nullopt;
  return unpack_asset(*asset);
}

std::optional<std::string> unpack_asset(const EmbeddedAsset& asset) {
  // The table records the unpacked size, so one call must fill the buffer
  // exactly; anything else means the stream does not match its entry.
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  // A zero-length buffer still needs a valid pointer for the decoder.
  uint8_t scratch = 0;
  uint8_t* target = out.empty() ? &scratch : reinterpret_cast<uint8_t*>(out.data());
  BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed.size(), reinterpret_cast<const uint8_t*>(asset.compressed.data()),
                              &decoded, target);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  return out;
}

namespace {

std::string_view strip_query_and_fragment(std::string_view path) {
  auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

// The span of the table's compressed bytes: the literals of the one generated source, which lie
// together in the program's read-only data.
std::string_view compressed_span() {
  static const std::string_view span = [] {
    const char* first = nullptr;
    const char* last = nullptr;
    for (const EmbeddedAsset& asset : embedded_assets()) {
      if (asset.compressed.empty()) continue;
      const char* begin = asset.compressed.data();
      const char* end = begin + asset.compressed.size();
      if (first == nullptr || begin < first) first = begin;
      if (last == nullptr || end > last) last = end;
    }
    return first == nullptr ? std::string_view() : std::string_view(first, static_cast<std::size_t>(last - first));
  }();
  return span;
}

}  // namespace

void hand_back_compressed_pages() {
  const std::string_view span = compressed_span();
  hand_back_read_only_pages(span.data(), span.size());
}

std::string mime_type_for(std::string_view request_path) { return quorvex::mime_type_for(request_path); }

shell::AssetLookup page_asset_lookup() {
  return [](const std::string& request_path) -> std::optional<shell::PageAsset> {
    // A caller may hand over an already decoded path, in which "?" or "#" can
    // be part of a file name: an exact key wins over stripping.
    std::string key = request_path;
    if (find_asset(key) == nullptr) key = std::string(strip_query_and_fragment(key));
    if (key.empty() || key == "/") key = "/index.html";
    if (key.front() != '/') key.insert(key.begin(), '/');
    const EmbeddedAsset* asset = find_asset(key);
    if (asset == nullptr) return std::nullopt;
    auto body = unpack_asset(*asset);
    // Each file's compressed bytes are read once as it is served, and the pages mapped around them
    // (most of the table, after a start) would otherwise stay resident for the process's life.
    hand_back_compressed_pages();
    if (!body) return std::nullopt;
    std::string mime = quorvex::mime_type_for(asset->path);
    std::string policy = mime.starts_with("text/html") ? page_content_security_policy(asset->path) : std::string();
    return shell::PageAsset{std::move(mime), std::move(*body), std::move(policy)};
  };
}

}  // namespace quorvex::assets
