#pragma once
// Turns the path a tool or file command names into a path under a folder the
// chat may use, or refuses it. The folders are a chat's folder binding (main
// and attached folders, each writable or read-only) or an explicit canvas
// folder. Every accepted path is checked at its real location (".." and
// symbolic links followed), so a link that leads out of the folder is refused,
// and so is a path into one of the application's own folders, whichever folder
// holds it (paths/own_folders.h); a path to be written, moved or removed may not
// hold one of them either. Skills and memories paths are the exception: they
// live in the brain data folder by design.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lanes/chat_binding.h"
#include "paths/path_jail.h"
#include "paths/rooted_path.h"
#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::workspace {

// The folder a path was resolved against, the path itself, and the folder and relative path
// that file work opens it through (the brain data folder for skills and memories paths).
struct ResolvedToolPath {
  std::filesystem::path root;
  std::filesystem::path path;
  paths::ConfinedPath confined;
  bool operator==(const ResolvedToolPath&) const = default;
};

// The bound folder a path belongs to: for a host path, the longest main or
// attached folder that equals it or holds it by text (slashes normalised,
// trailing slashes ignored, letters exact; on equal length the earlier one); for
// any other path, and for a rooted path whose first component names an entry of
// the main folder, the main folder. None when a host path matches no folder.
std::optional<lanes::BoundFolder> resolve_absolute_workspace_path(const lanes::ChatBinding& binding,
                                                                  std::string_view path);

// The path under `root`: skills and memories paths map into the root's brain
// data folder; a host path must lie in the root; any other path is read as
// relative to the root (leading slashes dropped; ".." and a leading "~" refused).
Result<std::filesystem::path> resolve_path_under_root(const ports::AppPaths& app,
                                                      const std::filesystem::path& root, std::string_view path);
// The same, as the folder the path is confined to and the relative path below it.
Result<paths::ConfinedPath> resolve_confined_path_under_root(const ports::AppPaths& app,
                                                             const std::filesystem::path& root,
                                                             std::string_view path);

inline constexpr std::string_view kCanvasFolderRequired = "Canvas I/O requires an explicit folder path.";
inline constexpr std::string_view kCanvasFolderNotDirectory = "Canvas folder is not a directory: ";
inline constexpr std::string_view kCanvasFolderNotOpen = "Canvas folder is not open in a window or bound to a chat: ";

// A folder the application has open, by its real location: a window's workspace (writable), or a
// main or attached folder bound to a chat (writable as bound).
struct OpenFolder {
  std::filesystem::path real;
  bool writable = true;
  bool operator==(const OpenFolder&) const = default;
};

// The explicit folder (trimmed) by its canonical path. A blank one is refused
// (kCanvasFolderRequired); one that is missing or not a folder gives kCanvasFolderNotDirectory and
// the trimmed text; one that could not be a chat folder (a writable one when writing is needed)
// gives the text of paths::check_chat_folder. The folder must then be, or lie inside, one of `open` (kCanvasFolderNotOpen
// and the trimmed text), and, when writing is needed, inside one that may be written
// (paths::kPathReadOnlyError).
Result<std::filesystem::path> require_canvas_folder(const std::optional<std::string>& folder,
                                                    const std::vector<OpenFolder>& open, bool writable_needed);

// The binding of the trimmed thread id (the chat id is the thread id).
Result<lanes::ChatBinding> require_chat_binding(lanes::ChatLaneHost& host,
                                                const std::optional<std::string>& thread_id);

// The binding's main folder, which must be an existing folder.
Result<std::filesystem::path> bound_main_folder(lanes::ChatLaneHost& host, std::string_view thread_id);

// Chooses the bound folder, refuses writes into read-only folders (also when
// the real location of the path lies in a read-only folder nested in a
// writable one), and resolves the path under the chosen folder.
Result<ResolvedToolPath> resolve_path_in_bound_folders(const ports::AppPaths& app,
                                                       const lanes::ChatBinding& binding,
                                                       std::string_view path, bool writable_needed);

// With a thread id, the chat's bound folders; without one, the canvas folder, which must be one of
// the open folders (require_canvas_folder; with none given every canvas folder is refused).
Result<ResolvedToolPath> resolve_tool_io_path(lanes::ChatLaneHost& host,
                                              const std::optional<std::string>& thread_id,
                                              const std::optional<std::string>& canvas_folder,
                                              std::string_view path, bool writable_needed,
                                              const std::vector<OpenFolder>& open_folders = {});

// The path below the folder it was resolved against, in the form the records of a change (index,
// writer, ledger) key it by: a workspace path's own confined path, taken as it stands; a skills or
// memories path, which lives in the brain data folder, by the text it was named by.
paths::RootedPath path_below_root(const ResolvedToolPath& resolved, std::string_view named);

// A path resolved for writing (resolve_tool_write_path): its folder may be written, its real location is
// confined to that folder and clear of the application's own folders. Only the resolution makes one,
// so the write takes it as it stands and resolves nothing again. It keeps the text the path was named
// by, which the write's records (first-seen text, writer, index, change event) are keyed by.
class WritableToolPath {
 public:
  const ResolvedToolPath& resolved() const { return resolved_; }
  const std::string& named() const { return named_; }
  // path_below_root, made with the resolution.
  const paths::RootedPath& below_root() const { return below_root_; }

 private:
  WritableToolPath(ResolvedToolPath resolved, std::string named)
      : resolved_(std::move(resolved)), named_(std::move(named)), below_root_(path_below_root(resolved_, named_)) {}
  friend Result<WritableToolPath> resolve_tool_write_path(lanes::ChatLaneHost& host,
                                                          const std::optional<std::string>& thread_id,
                                                          const std::optional<std::string>& canvas_folder,
                                                          std::string_view path,
                                                          const std::vector<OpenFolder>& open_folders);

  ResolvedToolPath resolved_;
  std::string named_;
  paths::RootedPath below_root_;
};

// resolve_tool_io_path for a path that is to be written.
Result<WritableToolPath> resolve_tool_write_path(lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
                                                 const std::optional<std::string>& canvas_folder,
                                                 std::string_view path,
                                                 const std::vector<OpenFolder>& open_folders = {});

}  // namespace quorvex::workspace
