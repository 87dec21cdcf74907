#include "glimmerod/upload_pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "glimmerod/upload_filter.h"
#include "http/http_client.h"

namespace quorvex::glimmerod {
namespace fs = std::filesystem;

namespace {

constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint32_t kRegularFileMode = 0100644;
constexpr int kDeflateLevel = 6;

std::string os_error_text(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string archive_error(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct MallocFree {
  void operator()(void* bytes) const { std::free(bytes); }
};

// The file's bytes, read from one descriptor that was opened without following
// a link and checked to be a regular file. `budget` is what may still be packed.
Result<std::unique_ptr<char, MallocFree>> read_regular_file(const fs::path& path, const std::string& relative,
                                                            std::uint64_t budget, std::uint64_t max_bytes,
                                                            std::size_t& size) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return Err("glimmerod.analyze: open " + relative + ": " + os_error_text(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return Err("glimmerod.analyze: read " + relative + ": " + os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return Err("glimmerod.analyze: open " + relative + ": not a regular file");
  const auto too_large = [&] {
    return Err("glimmerod.analyze: the workspace is too large to analyze: the files to upload exceed " +
               http::byte_count_text(static_cast<std::size_t>(max_bytes)) + " (stopped at " + relative + ")");
  };
  if (static_cast<std::uint64_t>(info.st_size) > budget) return too_large();
  // What the file holds when it is opened; bytes appended while it is read are left for the next analysis.
  const auto expected = static_cast<std::size_t>(info.st_size);
  std::unique_ptr<char, MallocFree> bytes(static_cast<char*>(std::malloc(expected == 0 ? 1 : expected)));
  if (!bytes) return Err("glimmerod.analyze: read " + relative + ": out of memory");
  size = 0;
  while (size < expected) {
    const ssize_t got = ::read(file.fd, bytes.get() + size, expected - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Err("glimmerod.analyze: read " + relative + ": " + os_error_text(errno));
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  return bytes;
}

struct ArchiveWriter {
  zip_t* archive = nullptr;
  ~ArchiveWriter() {
    if (archive != nullptr) zip_discard(archive);
  }
};

Status add_entry(zip_t* archive, const std::string& relative, std::unique_ptr<char, MallocFree> bytes,
                 std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.get(), size, 1, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Err("glimmerod.analyze: zip write " + relative + ": " + text);
  }
  (void)bytes.release();  // the source frees the bytes from here on
  zip_error_fini(&error);
  const zip_int64_t index = zip_file_add(archive, relative.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return Err("glimmerod.analyze: zip start " + relative + ": " + archive_error(archive));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive, entry, 0, kDosDate1980, 0) != 0 ||
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0) {
    return Err("glimmerod.analyze: zip start " + relative + ": " + archive_error(archive));
  }
  return {};
}

}  // namespace

Status pack_glimmerod_upload(const fs::path& root, const fs::path& archive_path, std::uint64_t max_bytes,
                             const std::vector<std::string>& withheld) {
  int code = 0;
  ArchiveWriter writer{zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code)};
  if (writer.archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Err("glimmerod.analyze: create zip: " + text);
  }
  std::uint64_t packed_bytes = 0;
  std::size_t packed_files = 0;
  Status walked = walk_upload_tree(root, withheld, [&](const UploadWalkEntry& entry) -> Status {
    if (!entry.is_regular_file) return {};
    std::size_t size = 0;
    auto bytes = read_regular_file(entry.path, entry.relative, max_bytes - packed_bytes, max_bytes, size);
    if (!bytes.ok()) return Err(bytes);
    if (auto added = add_entry(writer.archive, entry.relative, std::move(bytes).value(), size); !added.ok()) {
      return added;
    }
    packed_bytes += size;
    ++packed_files;
    return {};
  });
  if (!walked.ok()) return walked;
  if (packed_files == 0) {
    // libzip writes no file for an archive without entries; whatever stood there goes too.
    zip_discard(writer.archive);
    writer.archive = nullptr;
    std::error_code ignored;
    fs::remove(archive_path, ignored);
    return Err("glimmerod.analyze: no files to analyze after excludes.");
  }
  if (zip_close(writer.archive) != 0)
    return Err("glimmerod.analyze: zip finish: " + archive_error(writer.archive));
  writer.archive = nullptr;
  return {};
}

}  // namespace quorvex::glimmerod
