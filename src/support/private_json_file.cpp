#include "support/private_json_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "support/files.h"
#include "support/os_error.h"

namespace quorvex {

namespace fs = std::filesystem;

Status ensure_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Err(os_err(error.value()).message);
  if (::chmod(folder.c_str(), 0700) != 0) return os_err(errno);
  return {};
}

Result<Json> read_private_json(const fs::path& file) {
  auto text = read_text_file(file);
  if (!text.ok()) {
    if (text.error_kind() == ErrorKind::kNotFound) return Json();
    return Err(text.error());
  }
  auto document = parse_json(*text);
  if (!document.ok()) return Json();
  return std::move(*document);
}

Status write_private_json(const fs::path& file, const Json& document) {
  auto text = to_pretty_json_text(document);
  if (!text.ok()) return Err("a value is not valid UTF-8 text");
  constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;
  if (auto written = write_file_atomic(file, *text, kPrivateFile); !written.ok()) return Err(written.error());
  ::chmod(file.c_str(), 0600);
  return {};
}

}  // namespace quorvex
