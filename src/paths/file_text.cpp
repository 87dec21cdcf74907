#include "paths/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "support/text.h"

namespace quorvex::paths {
namespace fs = std::filesystem;
namespace {

std::string os_error(int error) { return std::strerror(error); }

Result<std::string> utf8_text(Result<std::string> bytes) {
  if (!bytes.ok()) return bytes;
  if (!is_valid_utf8(*bytes)) return Err("stream did not contain valid UTF-8");
  return bytes;
}

}  // namespace

Result<std::string> read_utf8_file_beneath(const JailedFolder& jail, const ConfinedPath& file) {
  OpenedBeneath opened = jail.open_entry(file.relative, kReadWholeFileFlags);
  if (!opened.ok()) {
    if (opened.error == ENXIO) return Err(not_regular_file_error(file.rooted()));  // a socket
    return Err(beneath_error_text(opened.error));
  }
  return utf8_text(read_whole_regular_file(opened.fd.get(), file.rooted()));
}

Result<std::string> read_utf8_file(const ConfinedPath& file) {
  auto jail = JailedFolder::open(file.folder, file.lookup);
  if (!jail.ok()) return Err(jail.error());
  return read_utf8_file_beneath(*jail, file);
}

Result<std::string> read_utf8_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), kReadWholeFileFlags);
  if (fd < 0) {
    const int error = errno;
    return Err(error == ENXIO ? not_regular_file_error(file.string()) : os_error(error));
  }
  const UniqueFd opened(fd);
  return utf8_text(read_whole_regular_file(opened.get(), file.string()));
}

std::string read_utf8_file_or_empty(const ConfinedPath& file) {
  auto text = read_utf8_file(file);
  return text.ok() ? std::move(text).value() : std::string();
}

std::string read_utf8_file_or_empty(const fs::path& file) {
  auto text = read_utf8_file(file);
  return text.ok() ? std::move(text).value() : std::string();
}

std::string read_utf8_file_beneath_or_empty(const fs::path& root, const fs::path& file) {
  const std::optional<ConfinedPath> confined = confine_lexically(root, file);
  return confined ? read_utf8_file_or_empty(*confined) : std::string();
}

}  // namespace quorvex::paths
