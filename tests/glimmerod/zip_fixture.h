#pragma once
// ZIP archives for the Glimmerod tests, made and read with libzip: blueprint
// archives the fake service serves, and the upload archives it receives.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::glimmerod::testing {

struct ZipFixtureEntry {
  std::string name;
  std::string data;
  bool symlink = false;  // stored with the Unix mode of a symbolic link (data: its target)
};

// The bytes of an archive holding the entries in order (written through a file
// in `scratch`, which must exist).
inline std::string make_zip(const std::filesystem::path& scratch,
                            const std::vector<ZipFixtureEntry>& entries) {
  const std::filesystem::path file = scratch / "fixture.zip";
  std::filesystem::remove(file);
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) throw std::runtime_error("zip_open failed");
  for (const ZipFixtureEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add failed: " + entry.name);
    if (entry.symlink) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ZipEntryRead {
  std::string name;
  std::string data;
  std::uint16_t method = 0;
  std::tm modified{};       // the entry's time, as libzip gives it (local time)
  std::uint32_t mode = 0;   // the Unix mode of its external attributes
  std::uint8_t system = 0;  // the system of its external attributes
};

// The entries of an archive in memory, in order; throws when it is not a ZIP archive.
inline std::vector<ZipEntryRead> read_zip(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    throw std::runtime_error("not a zip archive");
  }
  std::vector<ZipEntryRead> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t position = 0; position < count; ++position) {
    const auto index = static_cast<zip_uint64_t>(position);
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    ZipEntryRead entry;
    entry.name = stat.name;
    entry.method = stat.comp_method;
    localtime_r(&stat.mtime, &entry.modified);
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &entry.system, &attributes);
    entry.mode = attributes >> 16;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    std::string data(stat.size, '\0');
    if (file != nullptr) {
      zip_fread(file, data.data(), data.size());
      zip_fclose(file);
    }
    entry.data = std::move(data);
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return entries;
}

inline std::vector<std::string> zip_names(const std::vector<ZipEntryRead>& entries) {
  std::vector<std::string> names;
  for (const ZipEntryRead& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace quorvex::glimmerod::testing
