#include "support/private_json_file.h"

#include "support/files.h"

namespace quorvex {

namespace fs = std::filesystem;

Result<Json> read_private_json(const fs::path& file) {
  (void)tighten_private_file(file);  // a file written by hand, or by an older version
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
  if (auto written = write_file_atomic(file, *text, kPrivateFileMode); !written.ok()) return Err(written.error());
  return {};
}

}  // namespace quorvex
