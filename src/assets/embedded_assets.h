#pragma once
// The front end compiled into the executable: a table from request path
// ("/index.html", "/assets/index-<hash>.js") to the file's bytes compressed
// as one Brotli stream, and one "'sha256-<base64>'" hash per script file.
// The table itself is generated at build time (tools/embed_assets).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/embedded_asset_table.h"
#include "shell/backend.h"

namespace quorvex::assets {

const EmbeddedAsset* find_asset(std::string_view request_path);

// The uncompressed bytes of one asset; nullopt when absent or corrupt.
std::optional<std::string> read_asset(std::string_view request_path);

// Decodes one entry; nullopt when the stream is corrupt or does not unpack to
// exactly `size` bytes.
std::optional<std::string> unpack_asset(const EmbeddedAsset& asset);

// Lets go of the process's mappings of the table's compressed bytes (the whole pages among them):
// read once per file served, they come back from the executable's file when next read.
void hand_back_compressed_pages();

// MIME type from the file name ("text/html; charset=utf-8", "text/javascript" ...).
std::string mime_type_for(std::string_view request_path);

// The lookup the window backend serves pages from ("/" serves "/index.html").
shell::AssetLookup page_asset_lookup();

}  // namespace quorvex::assets
