#include "browser/captures/capture_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "support/base64.h"
#include "support/os_error.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataUrlHead = "data:image/jpeg;base64,";
constexpr std::string_view kCapturePrefix = "capture_";
constexpr std::string_view kCaptureSuffix = ".jpg";
constexpr std::string_view kPreviewSuffix = ".preview.jpg";

// Opens a new file for writing, readable by its owner only; -1 with errno when it exists or cannot be made.
int open_new(const fs::path& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); }

// Writes all of `bytes` to `fd` and closes it; on failure the file is removed. The error text follows `what`.
Status write_all(int fd, const fs::path& path, std::string_view bytes, std::string_view what) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      ::close(fd);
      std::error_code ignored;
      fs::remove(path, ignored);
      return Err(std::string(what) + os_err(error).message);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Err(std::string(what) + os_err(errno).message);
  return {};
}

// "capture_" then digits, optionally "_" and digits, then ".jpg".
bool is_capture_name(std::string_view name) {
  if (!name.starts_with(kCapturePrefix) || !name.ends_with(kCaptureSuffix)) return false;
  const std::string_view stem = name.substr(kCapturePrefix.size(), name.size() - kCapturePrefix.size() - kCaptureSuffix.size());
  bool digit_seen = false;
  bool counter = false;
  for (char c : stem) {
    if (c >= '0' && c <= '9') {
      digit_seen = true;
      continue;
    }
    if (c != '_' || !digit_seen || counter) return false;
    counter = true;
    digit_seen = false;
  }
  return digit_seen;
}

bool is_regular_file_here(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return !error && fs::is_regular_file(status);
}

}  // namespace

Result<fs::path> write_capture_file(const fs::path& folder, std::int64_t stamp, const std::string& bytes) {
  fs::path path;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string name = "capture_" + std::to_string(stamp) + (attempt == 0 ? "" : "_" + std::to_string(attempt)) + ".jpg";
    path = folder / name;
    fd = open_new(path);
    if (fd < 0 && (errno != EEXIST || attempt >= 1000)) {
      return Err("Could not write the screenshot: " + os_err(errno).message);
    }
  }
  if (Status written = write_all(fd, path, bytes, "Could not write the screenshot: "); !written.ok()) return Err(written);
  return path;
}

bool is_capture_preview_name(std::string_view name) {
  return name.size() > kPreviewSuffix.size() && name.substr(name.size() - kPreviewSuffix.size()) == kPreviewSuffix;
}

fs::path capture_preview_path(const fs::path& capture) {
  std::string name = capture.filename().string();
  if (name.ends_with(kCaptureSuffix)) name.resize(name.size() - kCaptureSuffix.size());
  return capture.parent_path() / (name + std::string(kPreviewSuffix));
}

Status write_capture_preview(const fs::path& capture, std::string_view data_url) {
  if (!data_url.starts_with(kDataUrlHead) || data_url.size() - kDataUrlHead.size() > kMaxCapturePreviewChars)
    return Err("The screenshot has no preview to keep.");
  const auto bytes = base64_decode(data_url.substr(kDataUrlHead.size()));
  if (!bytes || bytes->empty()) return Err("The screenshot has no preview to keep.");
  const fs::path path = capture_preview_path(capture);
  const int fd = open_new(path);
  if (fd < 0) return Err("Could not keep the screenshot's preview: " + os_err(errno).message);
  return write_all(fd, path, *bytes, "Could not keep the screenshot's preview: ");
}

std::optional<std::string> kept_capture_preview(const fs::path& folder, std::string_view capture_path) {
  const fs::path capture(capture_path);
  if (!capture.is_absolute() || !is_capture_name(capture.filename().string())) return std::nullopt;
  std::error_code error;
  const fs::path place = fs::canonical(capture.parent_path(), error);
  if (error) return std::nullopt;
  const fs::path home = fs::canonical(folder, error);
  if (error || place != home) return std::nullopt;
  const fs::path kept = place / capture.filename();
  const fs::path preview = capture_preview_path(kept);
  if (!is_regular_file_here(kept) || !is_regular_file_here(preview)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(preview, error);
  if (error || size == 0 || (size + 2) / 3 * 4 > kMaxCapturePreviewChars) return std::nullopt;
  const int fd = ::open(preview.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t read = 0;
  while (read < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + read, bytes.size() - read);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (read != bytes.size()) return std::nullopt;
  return std::string(kDataUrlHead) + base64_encode(bytes);
}

}  // namespace quorvex::browser
