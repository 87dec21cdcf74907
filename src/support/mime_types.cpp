#include "support/mime_types.h"

#include <array>

#include "support/text.h"

namespace quorvex {
namespace {

struct MimeEntry {
  std::string_view extension;  // without the dot, lower case
  std::string_view type;
};

constexpr std::array kMimeTypes{
    MimeEntry{"css", "text/css; charset=utf-8"},
    MimeEntry{"htm", "text/html; charset=utf-8"},
    MimeEntry{"html", "text/html; charset=utf-8"},
    MimeEntry{"ico", "image/x-icon"},
    MimeEntry{"jpeg", "image/jpeg"},
    MimeEntry{"jpg", "image/jpeg"},
    MimeEntry{"js", "text/javascript"},
    MimeEntry{"json", "application/json"},
    MimeEntry{"md", "text/markdown; charset=utf-8"},
    MimeEntry{"mjs", "text/javascript"},
    MimeEntry{"mp3", "audio/mpeg"},
    MimeEntry{"png", "image/png"},
    MimeEntry{"svg", "image/svg+xml"},
    MimeEntry{"txt", "text/plain; charset=utf-8"},
    MimeEntry{"wasm", "application/wasm"},
    MimeEntry{"webmanifest", "application/manifest+json"},
    MimeEntry{"woff", "font/woff"},
    MimeEntry{"woff2", "font/woff2"},
    MimeEntry{"xml", "application/xml"},
};

constexpr std::string_view kDefaultMimeType = "application/octet-stream";

}  // namespace

std::optional<std::string> known_mime_type(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  for (const MimeEntry& entry : kMimeTypes) {
    if (entry.extension == extension) return std::string(entry.type);
  }
  return std::nullopt;
}

std::string mime_type_for(std::string_view path) {
  return known_mime_type(path).value_or(std::string(kDefaultMimeType));
}

}  // namespace quorvex
