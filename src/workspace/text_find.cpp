#include "workspace/text_find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "records/codec.h"
#include "support/text.h"
#include "workspace/index_build.h"
#include "workspace/index_file_policy.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCut = "…";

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

// One search thread's buffers, kept from file to file.
struct FileBuffers {
  std::string bytes;
  std::string lowered;
};

// Reads the file into `bytes`; false when it cannot be read, is no regular file, has other hard links
// (one may be a hidden file or one outside the folder, which the reads refuse), is above the read limit
// or holds a zero byte.
bool read_searchable_bytes(const std::string& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) return false;
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > kIndexReadLimitBytes) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes.find('\0') == std::string::npos;
}

using Searcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;

// The lines of one file's bytes that hold the text, at most `cap`.
std::vector<TextFindLine> matching_lines(const fs::path& root, const std::string& file, FileBuffers& buffers,
                                         const Searcher& searcher, std::size_t cap) {
  std::vector<TextFindLine> lines;
  const std::string& bytes = buffers.bytes;
  std::string& lowered = buffers.lowered;
  lowered.resize(bytes.size());
  std::transform(bytes.begin(), bytes.end(), lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::string path;
  std::uint64_t line = 1;
  std::size_t counted_to = 0;  // line feeds before this offset are counted in `line`
  auto from = lowered.cbegin();
  while (lines.size() < cap) {
    const auto found = searcher(from, lowered.cend()).first;
    if (found == lowered.cend()) break;
    const auto match = static_cast<std::size_t>(found - lowered.cbegin());
    line += static_cast<std::uint64_t>(std::count(lowered.cbegin() + static_cast<std::ptrdiff_t>(counted_to),
                                                  found, '\n'));
    const std::size_t feed_before = lowered.rfind('\n', match);
    const std::size_t start = feed_before == std::string::npos ? 0 : feed_before + 1;
    std::size_t end = lowered.find('\n', match);
    if (end == std::string::npos) end = lowered.size();
    if (path.empty()) path = workspace_path_of(root, file);
    std::string_view text = std::string_view(bytes).substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({path, line, text_find_preview(text, match - start)});
    // One entry per line: the search goes on after this line's feed.
    counted_to = end;
    from = lowered.cbegin() + static_cast<std::ptrdiff_t>(end);
  }
  return lines;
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

const records::RecordDescription<TextFindLine>& describe(records::Tag<TextFindLine>) {
  using R = TextFindLine;
  static const auto description = records::RecordDescription<R>("TextFindLine")
                                      .offered_only<std::string>("id")
                                      .offered_required()
                                      .required("path", &R::path)
                                      .required("start", &R::line)
                                      .offered_only<std::uint64_t>("end")
                                      .offered_required()
                                      .required("preview", &R::preview);
  return description;
}

const records::RecordDescription<TextFindResult>& describe(records::Tag<TextFindResult>) {
  using R = TextFindResult;
  static const auto description = records::RecordDescription<R>("TextFindResult")
                                      .required("blocks", &R::lines)
                                      .required("searchedFiles", &R::searched_files)
                                      .required("truncated", &R::truncated);
  return description;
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

Result<TextFindResult> find_text_in_workspace(const fs::path& root, std::string_view text, std::size_t limit,
                                              std::size_t threads, const std::vector<std::string>& withheld) {
  TextFindResult result;
  // Lines are what is found: a text that spans lines finds none.
  if (text.empty() || text.find('\n') != std::string_view::npos) return result;
  const std::size_t kept = limit == 0 ? kTextFindDefaultLines : std::min(limit, kTextFindMaxLines);
  threads = std::max<std::size_t>(threads, 1);
  auto listed = collect_indexable_files(root, root, threads, withheld);
  if (!listed.ok()) return Err(listed.error());
  const std::vector<std::string>& files = *listed;
  const std::string lowered_text = ascii_lower(text);
  const Searcher searcher(lowered_text.cbegin(), lowered_text.cend());

  // The files are handed out in order, and no more once kept + 1 lines are found: then every file
  // before the next one is searched, so the first kept + 1 lines in file order are known, whichever
  // thread found them.
  std::vector<std::vector<TextFindLine>> per_file(files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> found{0};
  std::atomic<std::uint64_t> searched{0};
  const auto search = [&] {
    FileBuffers buffers;
    while (found.load(std::memory_order_acquire) <= kept) {
      const std::size_t at = next.fetch_add(1, std::memory_order_acq_rel);
      if (at >= files.size()) return;
      if (!read_searchable_bytes(files[at], buffers.bytes)) continue;
      searched.fetch_add(1, std::memory_order_relaxed);
      per_file[at] = matching_lines(root, files[at], buffers, searcher, kept + 1);
      found.fetch_add(per_file[at].size(), std::memory_order_acq_rel);
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t helper = 1; helper < std::min(threads, files.size()); ++helper) helpers.emplace_back(search);
    search();
  }
  result.searched_files = searched.load();
  for (std::vector<TextFindLine>& lines : per_file) {
    for (TextFindLine& line : lines) {
      if (result.lines.size() == kept) {
        result.truncated = true;
        return result;
      }
      result.lines.push_back(std::move(line));
    }
  }
  return result;
}

}  // namespace quorvex::workspace
