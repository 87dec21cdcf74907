#include "workspace/text_find.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "support/text.h"
#include "workspace/index_build.h"
#include "workspace/index_file_policy.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCut = "…";

// The file's bytes, or none when it cannot be read, is above the read limit or holds a zero byte.
std::optional<std::string> read_searchable_bytes(const std::string& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kIndexReadLimitBytes) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad() || bytes.size() > kIndexReadLimitBytes) return std::nullopt;
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return bytes;
}

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// `at` moved back to the start of the UTF-8 character it falls in.
std::size_t character_start(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && is_continuation_byte(text[at])) --at;
  return at;
}

std::string workspace_path_of(const fs::path& root, const std::string& file) {
  std::string relative = fs::path(file).lexically_relative(root).generic_string();
  return "/" + relative;
}

// Adds the lines of one file's bytes that hold `lowered_text`; false once `limit` lines are kept
// and one more was found.
bool collect_lines(const fs::path& root, const std::string& file, std::string_view bytes,
                   std::string_view lowered_text, std::size_t limit, TextFindResult& out) {
  const std::string lowered = ascii_lower(bytes);
  std::string path;
  std::uint64_t line = 1;
  std::size_t counted_to = 0;  // line feeds before this offset are counted in `line`
  std::size_t from = 0;
  while (true) {
    const std::size_t match = lowered.find(lowered_text, from);
    if (match == std::string::npos) return true;
    if (out.lines.size() >= limit) return false;
    line += static_cast<std::uint64_t>(std::count(lowered.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                                  lowered.begin() + static_cast<std::ptrdiff_t>(match), '\n'));
    const std::size_t feed_before = lowered.rfind('\n', match);
    const std::size_t start = feed_before == std::string::npos ? 0 : feed_before + 1;
    std::size_t end = lowered.find('\n', match);
    if (end == std::string::npos) end = lowered.size();
    if (path.empty()) path = workspace_path_of(root, file);
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    out.lines.push_back({path, line, text_find_preview(text, match - start)});
    // One entry per line: the search goes on after this line's feed.
    counted_to = end;
    from = end;
  }
}

}  // namespace

std::string text_find_preview(std::string_view line, std::size_t match) {
  if (line.size() <= kTextFindPreviewBytes) return trimmed(to_valid_utf8(line));
  // A quarter of the room before the match, the rest from it on.
  std::size_t start = match > kTextFindPreviewBytes / 4 ? match - kTextFindPreviewBytes / 4 : 0;
  start = std::min(start, line.size() - kTextFindPreviewBytes);
  start = character_start(line, start);
  std::size_t end = character_start(line, std::min(line.size(), start + kTextFindPreviewBytes));
  if (end == start) end = std::min(line.size(), start + kTextFindPreviewBytes);
  std::string preview = to_valid_utf8(line.substr(start, end - start));
  if (start > 0) preview = std::string(kCut) + std::string(trim_white_space(preview));
  if (end < line.size()) preview = std::string(trim_white_space(preview)) + std::string(kCut);
  return trimmed(preview);
}

void to_json(OrderedJson& out, const TextFindResult& result) {
  out = OrderedJson::object();
  OrderedJson blocks = OrderedJson::array();
  for (const TextFindLine& line : result.lines) {
    OrderedJson block = OrderedJson::object();
    block["id"] = line.path + ":" + std::to_string(line.line);
    block["path"] = line.path;
    block["start"] = line.line;
    block["end"] = line.line;
    block["preview"] = line.preview;
    blocks.push_back(std::move(block));
  }
  out["blocks"] = std::move(blocks);
  out["searchedFiles"] = result.searched_files;
  out["truncated"] = result.truncated;
}

Result<TextFindResult> find_text_in_workspace(const fs::path& root, std::string_view text, std::size_t limit) {
  TextFindResult result;
  // Lines are what is found: a text that spans lines finds none.
  if (text.empty() || text.find('\n') != std::string_view::npos) return result;
  const std::size_t kept = limit == 0 ? kTextFindDefaultLines : std::min(limit, kTextFindMaxLines);
  auto files = collect_indexable_files(root, root);
  if (!files.ok()) return Err(files.error());
  const std::string lowered_text = ascii_lower(text);
  for (const std::string& file : *files) {
    if (is_binary_extension(file) || is_lockfile_name(file)) continue;
    std::optional<std::string> bytes = read_searchable_bytes(file);
    if (!bytes) continue;
    ++result.searched_files;
    if (!collect_lines(root, file, *bytes, lowered_text, kept, result)) {
      result.truncated = true;
      break;
    }
  }
  return result;
}

}  // namespace quorvex::workspace
