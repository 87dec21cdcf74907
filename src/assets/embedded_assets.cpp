#include "assets/embedded_assets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <brotli/decode.h>

#include "assets/content_security_policy.h"
#include "support/mime_types.h"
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

}  // namespace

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
    if (!body) return std::nullopt;
    std::string mime = quorvex::mime_type_for(asset->path);
    std::string policy = mime.starts_with("text/html") ? page_content_security_policy(asset->path) : std::string();
    return shell::PageAsset{std::move(mime), std::move(*body), std::move(policy)};
  };
}

}  // namespace quorvex::assets
