#include "workspace/index_file_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "support/text.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 32> kBinaryExtensions = {
    "7z",   "db",   "gz",   "bin",  "bmp",  "dll",  "dmg",  "doc",   "exe",   "gif",    "ico",
    "jar",  "jpg",  "mov",  "mp3",  "mp4",  "otf",  "pdf",  "png",   "tar",   "ttf",    "zip",
    "avif", "docx", "heic", "jpeg", "wasm", "webp", "woff", "lockb", "woff2", "sqlite",
};

constexpr std::array<std::string_view, 5> kLockfileNames = {
    "yarn.lock", "bun.lockb", "pnpm-lock.yaml", "package-lock.json", "npm-shrinkwrap.json",
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kLanguages = {{
    {"js", "javascript"},
    {"ts", "typescript"},
    {"md", "markdown"},
    {"jsx", "javascriptreact"},
    {"tsx", "typescriptreact"},
    {"css", "css"},
    {"htm", "html"},
    {"mdx", "markdown"},
    {"yml", "yaml"},
    {"xml", "xml"},
    {"html", "html"},
    {"json", "json"},
    {"yaml", "yaml"},
    {"toml", "toml"},
    {"jsonc", "json"},
}};

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <std::size_t N>
bool listed(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

std::string file_extension(std::string_view path) {
  const std::string_view name = file_name(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(to_valid_utf8(name.substr(dot + 1)));
}

bool is_binary_extension(std::string_view path) { return listed(file_extension(path), kBinaryExtensions); }

bool is_lockfile_name(std::string_view path) { return listed(ascii_lower(file_name(path)), kLockfileNames); }

bool is_stylesheet_extension(std::string_view path) {
  const std::string extension = file_extension(path);
  return extension == "css" || extension == "scss" || extension == "sass" || extension == "less";
}

std::optional<std::string> language_for_path(std::string_view path) {
  const std::string extension = file_extension(path);
  for (const auto& [known, label] : kLanguages) {
    if (known == extension) return std::string(label);
  }
  return std::nullopt;
}

std::string fallback_language_label(std::string_view path) {
  const std::string extension = file_extension(path);
  if (extension.empty() || extension == "txt") return "text";
  if (extension == "md" || extension == "mdx") return "markdown";
  if (extension == "yml") return "yaml";
  if (extension == "htm") return "html";
  if (extension == "jsonc") return "json";
  return extension;
}

std::string short_content_hash(std::string_view text) { return short_hash(text); }

std::string compute_content_fingerprint(std::string_view text) {
  return short_hash(text) + ":" + std::to_string(text.size());
}

std::int64_t count_lines(std::string_view text) {
  const auto feeds = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  return !text.empty() && text.back() != '\n' ? feeds + 1 : feeds;
}

Result<std::optional<std::string>> read_indexable_text(const fs::path& file) {
  if (is_binary_extension(file.string())) return std::optional<std::string>{};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Err(std::error_code(errno, std::generic_category()).message() + ": " + file.string());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return Err(std::error_code(errno, std::generic_category()).message() + ": " + file.string());
  }
  // A file with other names may be a hidden file's or one outside the folder under another name: what the
  // reads refuse, a search does not read either.
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1) return std::optional<std::string>{};
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > kIndexReadLimitBytes) {
    return Err(file.string() + " is " + std::to_string(size) +
               " bytes. The body is not loaded. The file is on disk; use the terminal to read it.");
  }
  // Reads at most one byte past the limit: a file that grew since the size check is refused, not loaded.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  while (bytes.size() <= kIndexReadLimitBytes) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Err("cannot read " + file.string());
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  if (bytes.size() > kIndexReadLimitBytes) {
    std::error_code error;
    return Err(file.string() + " is " + std::to_string(fs::file_size(file, error)) +
               " bytes. The body is not loaded. The file is on disk; use the terminal to read it.");
  }
  return std::optional<std::string>{to_valid_utf8(bytes)};
}

}  // namespace quorvex::workspace
