#pragma once
// Finding a text in a workspace's files, as the user's find in project does:
// every line that holds the text, in every file the workspace's ignore rules
// let through (the files the index would read: no links, lockfiles, binary
// extensions, files above the index's read limit or files holding a zero byte).
// The text is compared as it stands, ASCII letters without case: a part of an
// identifier finds the identifier. Reads the disk: run it on the blocking pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::workspace {

// Lines kept for a limit of 0, and never more than this many.
inline constexpr std::size_t kTextFindDefaultLines = 40;
inline constexpr std::size_t kTextFindMaxLines = 200;
// A longer line is shown as this many bytes around its first match, "…" where it was cut.
inline constexpr std::size_t kTextFindPreviewBytes = 240;

struct TextFindLine {
  std::string path;        // workspace path: "/" and the path relative to the root
  std::uint64_t line = 0;  // from 1
  std::string preview;     // the line trimmed, valid UTF-8, clipped around the match
};

struct TextFindResult {
  std::vector<TextFindLine> lines;  // files in walk order, each file's lines in order
  std::uint64_t searched_files = 0;  // files read
  bool truncated = false;  // more lines hold the text than were kept
};

// {"blocks": [{"id", "path", "start", "end", "preview"}], "searchedFiles", "truncated"}; a line's
// block starts and ends at its line, and its id is the path, ":" and the line number.
void to_json(OrderedJson& out, const TextFindResult& result);
// The keys to_json writes, described for the page's types.
const records::RecordDescription<TextFindLine>& describe(records::Tag<TextFindLine>);
const records::RecordDescription<TextFindResult>& describe(records::Tag<TextFindResult>);

// The lines of the files under `root` that hold `text`, at most `limit` (see above); an empty
// text or one holding a line feed finds nothing. The walk and the reads run on `threads` threads
// (the calling one and threads - 1 others, ended before it returns); the answer is the same for
// any number, but for `searched_files` of a truncated answer, which counts the files read before
// the search stopped. Fails with the system's error text when the root cannot be walked. The
// folders `withheld` names (rooted paths) are not searched.
Result<TextFindResult> find_text_in_workspace(const std::filesystem::path& root, std::string_view text,
                                              std::size_t limit, std::size_t threads = 1,
                                              const std::vector<std::string>& withheld = {});

// The preview of a line whose first match starts at byte `match` (see kTextFindPreviewBytes).
std::string text_find_preview(std::string_view line, std::size_t match);

}  // namespace quorvex::workspace
