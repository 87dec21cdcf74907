#pragma once
// Who last edited each workspace file: the agent or the user. The app records its own writes
// (with the time of the write); the folder watcher's reports then tell the app's own writes (a
// recorded write younger than kRecentWriteWindow) from edits made in other programs, which are
// put down to the user. The workspace map reads it to put the user's files forward.
//
// Workspaces are keyed by the root made canonical (slashes forward, trailing slashes removed),
// paths by attribution_path_key. Every access first forgets the recorded writes that are
// kRecentWriteWindow or more old, measured on the clock the map was given. The application owns
// one map and hands it to the file operations and the change handlers.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "paths/rooted_path.h"
#include "support/named_mutex.h"

namespace quorvex::workspace {

enum class EditWriterKind { Agent, Human };

// "a", "bot", "agent", "browser-command" -> agent; "u", "user", "human", "github" -> human
// (trimmed, ASCII letters in any case); anything else -> none.
std::optional<EditWriterKind> parse_edit_writer_kind(std::string_view source);

inline constexpr std::chrono::seconds kRecentWriteWindow{2};

// "/" and the path relative to the root with forward slashes; "/" for the root itself, an empty
// path and a path that leaves the root. A path below the root may be given whole or relative to
// the root (leading slashes dropped): "/ws/src/a.ts", "src/a.ts" and "/src/a.ts" under root "/ws"
// are all "/src/a.ts". A whole path is taken below the root's real location too, so a root bound
// through a link and a path through the folder it leads to agree. The path is trimmed first.
std::string attribution_path_key(const std::filesystem::path& root, std::string_view path);

class EditAttribution {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The steady clock unless a test hands another.
  explicit EditAttribution(Clock clock = {});
  EditAttribution(const EditAttribution&) = delete;
  EditAttribution& operator=(const EditAttribution&) = delete;

  // The app wrote the path on behalf of `kind`, now.
  void record_edit(const std::filesystem::path& root, std::string_view path, EditWriterKind kind);
  // The same for a path the write resolved already: its text is the key as it stands.
  void record_edit(const std::filesystem::path& root, const paths::RootedPath& path, EditWriterKind kind);
  // The disk says the path changed: unless the app wrote it recently, the user did.
  void note_external_change(const std::filesystem::path& root, std::string_view path);
  bool was_recently_written_by_app(const std::filesystem::path& root, std::string_view path);
  // The path moved: the old path's record goes; a new path the app wrote recently takes the old
  // path's writer (when it had one), any other new path is put down to the user.
  void move(const std::filesystem::path& root, std::string_view old_path, std::string_view new_path);
  // Drops everything known of the workspace (when a window starts or stops watching it).
  void forget_workspace(const std::filesystem::path& root);
  // True unless the path's last known writer is the agent.
  bool last_edit_by_user(const std::filesystem::path& root, std::string_view path);

 private:
  struct WorkspaceEdits {
    std::map<std::string, EditWriterKind> writers;
    std::map<std::string, std::chrono::steady_clock::time_point> writes;
  };
  using EditMap = std::map<std::string, WorkspaceEdits>;

  void record_key(const std::filesystem::path& root, const std::string& key, EditWriterKind kind);
  // The map with the old writes forgotten, or none when the lock is poisoned.
  std::optional<NamedMutex<EditMap>::Guard> lock_fresh();

  Clock clock_;
  NamedMutex<EditMap> edits_;
};

}  // namespace quorvex::workspace
