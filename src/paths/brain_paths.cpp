#include "paths/brain_paths.h"

#include <cctype>
#include <cstdio>
#include <system_error>

#include "paths/same_path.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::paths {

namespace fs = std::filesystem;

namespace {

constexpr char kBrainFolder[] = "WorkspaceBrain";

std::string hex16(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

// The path as given, or its canonical form when that can be had.
std::string canonical_root_text(const fs::path& root) { return to_valid_utf8(canonicalize_path_lossy(root).string()); }

std::string name_part(const fs::path& root) {
  // Trailing separators and "." do not count; a path ending in ".." or made of
  // only a root has no name.
  fs::path last;
  for (const auto& part : root.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (last.empty() || last == "..") return "workspace";
  auto cleaned = sanitize_workspace_name(to_valid_utf8(last.string()));
  return cleaned.ok() ? *cleaned : "workspace";
}

// The folder, made private (and its parents up to the application's folder, which older
// versions left readable to others).
Result<fs::path> made(const fs::path& folder) {
  if (Status brain = ensure_private_folder(folder.parent_path()); !brain.ok()) return Err(brain.error());
  if (Status leaf = ensure_private_folder(folder); !leaf.ok()) return Err(leaf.error());
  return folder;
}

}  // namespace

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t siphash13_zero_keys(std::string_view bytes) {
  SipState s;
  const std::size_t length = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
    s.v3 ^= m;
    s.round();
    s.v0 ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(length & 0xff) << 56;
  for (std::size_t b = 0; i + b < length; ++b) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
  }
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Result<std::string> sanitize_workspace_name(std::string_view name) {
  std::string trimmed(trim_white_space(name));
  std::string out;
  // Work on code points so a multi-byte character becomes one hyphen.
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    char32_t cp = 0;
    const std::size_t used = decode_utf8_at(trimmed, pos, cp);
    const bool keep = cp < 0x80 && (std::isalnum(static_cast<int>(cp)) || cp == '-' || cp == '.' || cp == '_');
    out.push_back(keep ? static_cast<char>(cp) : '-');
    pos += used == 0 ? 1 : used;
  }
  const auto strip = [](char c) { return c == '-' || c == '.' || c == '_'; };
  std::size_t begin = 0;
  std::size_t end = out.size();
  while (begin < end && strip(out[begin])) ++begin;
  while (end > begin && strip(out[end - 1])) --end;
  if (begin == end) return Err("Workspace name is required.");
  return out.substr(begin, end - begin);
}

std::string workspace_folder_slug(const fs::path& root) {
  return name_part(root) + "-" + hex16(fnv1a_64(canonical_root_text(root)));
}

std::string workspace_path_hash(const fs::path& root) {
  return name_part(root) + "-" + hex16(siphash13_zero_keys(canonical_root_text(root) + '\xff'));
}

Result<fs::path> workspace_brain_dir(const ports::AppPaths& app, const fs::path& root) {
  auto cache = ports::known_folder(app.cache);
  if (!cache.ok()) return Err(cache.error());
  const fs::path base = *cache / kBrainFolder;
  const fs::path current = base / workspace_folder_slug(root);
  std::error_code ec;
  // An older version's folder, named by the earlier hash, is taken over only where the current one is missing.
  if (!fs::exists(fs::symlink_status(current, ec))) {
    const fs::path legacy = base / workspace_path_hash(root);
    std::error_code legacy_ec;
    const bool legacy_present = fs::exists(fs::symlink_status(legacy, legacy_ec));
    if (legacy_present && !legacy_ec) {
      if (Status folder = ensure_private_folder(base); !folder.ok()) return Err(folder.error());
      fs::rename(legacy, current, ec);
      if (ec) return Err(ec.message());
    }
  }
  return made(current);
}

Result<fs::path> workspace_brain_data_dir(const ports::AppPaths& app, const fs::path& root) {
  auto data = ports::known_folder(app.data);
  if (!data.ok()) return Err(data.error());
  return made(*data / kBrainFolder / workspace_folder_slug(root));
}

Result<fs::path> workspace_history_db_path_for_root(const ports::AppPaths& app, const fs::path& root) {
  auto dir = workspace_brain_dir(app, root);
  if (!dir.ok()) return Err(dir.error());
  return *dir / std::string(kBrainFileName);
}

Result<fs::path> workspace_history_db_path(const ports::AppPaths& app, const std::optional<std::string>& root) {
  if (!root) return unbound_brain_db_path(app);
  const std::string trimmed(trim_white_space(*root));
  if (trimmed.empty()) return unbound_brain_db_path(app);
  return workspace_history_db_path_for_root(app, fs::path(trimmed));
}

Result<fs::path> chat_brain_db_path(const ports::AppPaths& app, const ChatMainFolderLookup& main_folder_of,
                                    std::string_view chat_id) {
  const std::string id(trim_white_space(chat_id));
  if (id.empty()) return Err("Chat id is required for brain I/O.");
  const std::optional<std::string> folder = main_folder_of(id);
  if (!folder) return unbound_brain_db_path(app);
  const std::string main_folder(trim_white_space(*folder));
  if (main_folder.empty()) return unbound_brain_db_path(app);
  return workspace_history_db_path_for_root(app, fs::path(main_folder));
}

Result<fs::path> unbound_brain_db_path(const ports::AppPaths& app) {
  auto cache = ports::known_folder(app.cache);
  if (!cache.ok()) return Err(cache.error());
  auto dir = made(*cache / kBrainFolder / "unbound");
  if (!dir.ok()) return Err(dir.error());
  return *dir / std::string(kBrainFileName);
}

}  // namespace quorvex::paths
