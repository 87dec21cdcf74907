#include "glimmerod/blueprint_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "http/http_client.h"
#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::glimmerod {
namespace fs = std::filesystem;

namespace {

std::string os_text(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct ArchiveReader {
  zip_t* archive = nullptr;
  ~ArchiveReader() {
    if (archive != nullptr) zip_discard(archive);
  }
};

struct EntryReader {
  zip_file_t* file = nullptr;
  ~EntryReader() {
    if (file != nullptr) zip_fclose(file);
  }
};

bool is_drive_prefix(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

bool is_link_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

Status write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Err(os_text(errno));
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> blueprint_entry_file_name(std::string_view stored_name) {
  const std::string name = paths::forward_slashes(stored_name);
  if (!name.empty() && name.back() == '/') return std::optional<std::string>();
  const auto unsafe = [&name] { return Err("glimmerod.analyze: refused unsafe zip path: " + name); };
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return unsafe();
  std::vector<std::string_view> components;
  std::string_view rest = name;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (!component.empty() && component != ".") components.push_back(component);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (components.empty() || is_drive_prefix(name)) return unsafe();
  const std::string_view file_name = components.back();
  if (!is_valid_utf8(file_name)) return unsafe();
  return std::optional<std::string>(std::string(file_name));
}

Status read_glimmerod_blueprints(const fs::path& archive_path, const fs::path& deposit,
                                 std::uint64_t max_bytes) {
  Descriptor folder(::open(deposit.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.fd < 0) return Err("glimmerod.analyze: open deposit dir: " + os_text(errno));
  int code = 0;
  ArchiveReader reader{zip_open(archive_path.c_str(), ZIP_RDONLY, &code)};
  if (reader.archive == nullptr) {
    const bool unopened = code == ZIP_ER_OPEN || code == ZIP_ER_NOENT || code == ZIP_ER_MEMORY;
    return Err(std::string(unopened ? "glimmerod.analyze: open blueprint zip: "
                                    : "glimmerod.analyze: read blueprint zip: ") +
               code_text(code));
  }
  const auto too_large = [max_bytes] {
    return Err("glimmerod.analyze: the blueprint zip is too large: its files exceed " +
               http::byte_count_text(static_cast<std::size_t>(max_bytes)) + " once unpacked");
  };
  std::uint64_t unpacked = 0;
  std::vector<char> buffer(std::size_t{64} << 10);
  const zip_int64_t count = zip_get_num_entries(reader.archive, 0);
  for (zip_int64_t position = 0; position < count; ++position) {
    const auto index = static_cast<zip_uint64_t>(position);
    const char* stored = zip_get_name(reader.archive, index, 0);
    if (stored == nullptr) {
      return Err("glimmerod.analyze: zip entry: " +
                 std::string(zip_error_strerror(zip_get_error(reader.archive))));
    }
    auto file_name = blueprint_entry_file_name(stored);
    if (!file_name.ok()) return Err(file_name);
    if (!file_name->has_value()) continue;
    const std::string& target = **file_name;
    if (is_link_entry(reader.archive, index)) {
      return Err("glimmerod.analyze: refused link zip entry: " + paths::forward_slashes(stored));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(reader.archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
        stat.size > max_bytes - unpacked) {
      return too_large();
    }
    EntryReader entry{zip_fopen_index(reader.archive, index, 0)};
    if (entry.file == nullptr) {
      return Err("glimmerod.analyze: zip entry: " +
                 std::string(zip_error_strerror(zip_get_error(reader.archive))));
    }
    // Opened beneath the folder's descriptor, never through a link: nothing lands outside it.
    Descriptor out(
        ::openat(folder.fd, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0) return Err("glimmerod.analyze: create " + target + ": " + os_text(errno));
    for (;;) {
      const zip_int64_t got = zip_fread(entry.file, buffer.data(), buffer.size());
      if (got < 0) {
        return Err("glimmerod.analyze: extract " + target + ": " +
                   std::string(zip_error_strerror(zip_file_get_error(entry.file))));
      }
      if (got == 0) break;
      const auto size = static_cast<std::size_t>(got);
      if (size > max_bytes - unpacked) return too_large();
      unpacked += size;
      if (auto wrote = write_all(out.fd, buffer.data(), size); !wrote.ok()) {
        return Err("glimmerod.analyze: extract " + target + ": " + wrote.error());
      }
    }
  }
  return {};
}

}  // namespace quorvex::glimmerod
