#pragma once
// The text of the workspace map: its sections (LIKELY RELEVANT, LIKELY RELEVANT CSS, LARGEST CODE
// FILES, RECENTLY EDITED FILES, FOLDER TREE), each framed by a header and a footer line, the
// folder tree of a workspace listing with file counts, and the texts of an empty folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/file_tree.h"

namespace quorvex::workspace {

// A file of the map's lists: its path as ranked or listed, and its lines when known.
struct MapFileRow {
  std::string path;
  std::optional<std::uint64_t> line_count;
  bool operator==(const MapFileRow&) const = default;
};

// A recently edited file: path with a leading "/", its time (ms since 1970), size and who wrote it.
struct RecentEditRow {
  std::string path;
  std::optional<std::uint64_t> line_count;
  std::uint64_t mtime_ms = 0;
  std::uint64_t size = 0;
  bool edited_by_user = true;
};

// How paths are shown: relative, or with the root in front; which files the conversation holds
// (slash keys) and which folders show their files (directory keys).
struct MapRenderContext {
  std::filesystem::path root;
  bool absolute_paths = false;
  std::set<std::string> in_context;
  std::set<std::string> expanded;
};

// The map's sections apart from the folder tree; an empty list leaves its section out.
struct MapSections {
  std::vector<MapFileRow> relevant;
  std::vector<MapFileRow> styles;
  std::vector<MapFileRow> largest;
  std::vector<RecentEditRow> recent;
};

// Section frames and notes.
inline constexpr std::string_view kRelevantNote =
    "Architecture-predicted from the conversation. Prefer these paths first versus exploring sideways.";
inline constexpr std::string_view kRelevantFooter = "━━━ END LIKELY RELEVANT ━━━";
inline constexpr std::string_view kStylesFooter = "━━━ END LIKELY RELEVANT CSS ━━━";
inline constexpr std::string_view kLargestFooter = "━━━ END LARGEST CODE FILES ━━━";
inline constexpr std::string_view kRecentNote = "Not exhaustive. (A)=agent (U)=user.";
inline constexpr std::string_view kRecentFooter = "━━━ END RECENTLY EDITED FILES ━━━";
inline constexpr std::string_view kTreeHeader = "━━━ FOLDER TREE ━━━";
inline constexpr std::string_view kTreeNote = "Hidden files excluded.";
inline constexpr std::string_view kTreeFooter = "━━━ END FOLDER TREE ━━━";
// The largest and recent headers always name these counts, however many rows follow.
inline constexpr std::size_t kLargestShown = 5;
inline constexpr std::size_t kRecentShown = 6;

// "<path> (<count> files)", "file" for a count of exactly one.
std::string map_count_line(std::string_view path, std::uint64_t count);

// "<display path> (Lines: <n>)" when the count is known and not 0, else the display path; then
// " (Currently in Context)" when the conversation holds the file.
std::string render_map_file_line(const MapFileRow& row, const MapRenderContext& context);

// Joins with "\n": leading empty lines and an empty line right after another are dropped, and the
// result is trimmed of surrounding white space.
std::string join_map_lines(const std::vector<std::string>& lines);

// The folder tree lines of a listing: the root with the total file count, two levels of folders
// (not hidden by the dot rule) in tree order with their file counts, and the files of the expanded
// folders; expanded folders deeper down follow at the end.
std::vector<std::string> render_folder_tree(const std::vector<FileTreeNode>& listing,
                                            std::uint64_t total_files, const MapRenderContext& context);

// The map text: the sections that have rows, then the FOLDER TREE block.
std::string render_workspace_map(const MapSections& sections, const std::vector<std::string>& folder_tree,
                                 const MapRenderContext& context);

// The FOLDER TREE block alone.
std::string render_folder_tree_block(const std::vector<std::string>& folder_tree);

// The text of an empty folder: as a tree block ("root: <label>", the root, "  (empty)") or as prose
// ("The user has opened an empty folder called <label>.").
std::string render_empty_workspace_map(std::string_view label, bool as_tree, const MapRenderContext& context);

}  // namespace quorvex::workspace
