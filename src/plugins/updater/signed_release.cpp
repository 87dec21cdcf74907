#include "plugins/updater/signed_release.h"

#include <map>
#include <optional>

#include "http/url_parts.h"
#include "plugins/updater/release_version.h"

namespace quorvex::plugins::updater {
namespace {

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (i + 2 >= text.size() || digit(text[i + 1]) < 0 || digit(text[i + 2]) < 0) return std::nullopt;
    out.push_back(static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2])));
    i += 2;
  }
  return out;
}

// The comment's "name:value" fields; a name given twice is an error.
Result<std::map<std::string, std::string, std::less<>>> comment_fields(std::string_view comment) {
  std::map<std::string, std::string, std::less<>> fields;
  std::size_t at = 0;
  while (at < comment.size()) {
    const std::size_t end = comment.find_first_of(" \t", at);
    const std::string_view field =
        comment.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? comment.size() : end + 1;
    const std::size_t colon = field.find(':');
    if (field.empty() || colon == std::string_view::npos || colon == 0) continue;
    const std::string name(field.substr(0, colon));
    if (!fields.emplace(name, std::string(field.substr(colon + 1))).second) {
      return Err("the package's signature names its " + name + " twice");
    }
  }
  return fields;
}

}  // namespace

Result<std::string> package_file_name(std::string_view url) {
  const auto parts = http::split_url(url);
  if (!parts) return Err("the package address " + std::string(url) + " cannot be read");
  std::string_view path = parts->path;
  path = path.substr(0, path.find_first_of("?#"));
  const std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  auto name = percent_decoded(last);
  if (!name || name->empty() || name->find('/') != std::string::npos) {
    return Err("the package address " + std::string(url) + " names no file");
  }
  return std::move(*name);
}

Status check_signed_release(std::string_view trusted_comment, const OfferedPackage& offered) {
  auto fields = comment_fields(trusted_comment);
  if (!fields) return Err(fields);
  const auto file = fields->find("file");
  if (file == fields->end()) {
    return Err("the package's signature names no file (its trusted comment holds no file:<name>)");
  }
  if (file->second != offered.file) {
    return Err("the package's signature is for the file " + file->second + ", not for " + std::string(offered.file));
  }
  const auto version = fields->find("version");
  if (version == fields->end()) {
    return Err("the package's signature names no version (its trusted comment holds no version:<version>)");
  }
  if (version->second != offered.version) {
    return Err("the package's signature is for version " + version->second + ", not for the offered " +
               std::string(offered.version));
  }
  const auto signed_version = parse_release_version(version->second);
  const auto running = parse_release_version(offered.running_version);
  if (!signed_version) return Err("the package's signed version " + version->second + " is not a semantic version");
  if (!running) return Err("the running version is not a semantic version: " + std::string(offered.running_version));
  if (compare_release_versions(*signed_version, *running) <= 0) {
    return Err("the package's signature is for version " + version->second + ", which is not newer than the running " +
               std::string(offered.running_version));
  }
  return {};
}

}  // namespace quorvex::plugins::updater
