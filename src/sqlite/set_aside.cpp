#include "sqlite/set_aside.h"

#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

namespace quorvex::sqlite {
namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.string() + std::string(suffix));
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A name beside `file` that neither a file nor any of its journal files holds yet.
fs::path free_target(const fs::path& file, std::string_view label) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  if (ms < 0) ms = 0;
  for (;; ++ms) {
    const fs::path target = file.parent_path() / (file.stem().string() + "." + std::string(label) + "-" +
                                                  std::to_string(ms) + file.extension().string());
    bool taken = present(target);
    for (std::string_view suffix : kJournalSuffixes) taken = taken || present(with_suffix(target, suffix));
    if (!taken) return target;
  }
}

void put_back(const fs::path& file, const fs::path& target, const std::vector<std::string_view>& moved) {
  for (std::string_view suffix : moved) {
    std::error_code ignored;
    fs::rename(with_suffix(target, suffix), with_suffix(file, suffix), ignored);
  }
}

}  // namespace

Result<fs::path> set_aside_file(const fs::path& file, std::string_view label) {
  const fs::path target = free_target(file, label);
  std::vector<std::string_view> moved;
  for (std::string_view suffix : kJournalSuffixes) {
    const fs::path from = with_suffix(file, suffix);
    if (!present(from)) continue;
    std::error_code ec;
    fs::rename(from, with_suffix(target, suffix), ec);
    if (ec) {
      put_back(file, target, moved);
      return Err("Could not set aside " + from.string() + ": " + ec.message());
    }
    moved.push_back(suffix);
  }
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    put_back(file, target, moved);
    return Err("Could not set aside " + file.string() + ": " + ec.message());
  }
  return target;
}

}  // namespace quorvex::sqlite
