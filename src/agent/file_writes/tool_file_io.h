#pragma once
// How the file mutation tools, and the job's preparation that writes files for the agent, reach files:
// every path resolves in the chat's bound folders (the
// one path jail, workspace/tool_path_resolution.h) as a path that must be writable, is read
// beneath its bound folder, and is written through the workspace's write path
// (workspace/scoped_file_ops.h), which writes atomically, records the window's first-seen text,
// the writer and the index, and gives the change event that goes out here. Paths the workspace's
// AI file policy hides or blocks from edits are refused with the policy's own words; a file git reads as
// settings or runs as a hook is refused (workspace/git_settings_writes.h). Blocking: the calls run on
// the mutation call's blocking job.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/file_writes/file_write.h"
#include "lanes/chat_lane_host.h"
#include "ports/event_sink.h"
#include "support/result.h"
#include "workspace/ai_file_policy.h"
#include "workspace/file_mutations.h"
#include "workspace/scoped_file_ops.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {

// What a write reaches files with: the chat whose bound folders its paths resolve in, the window whose
// first-seen texts its changes record, the hooks that tell the rest of the app about a write (tree
// generation, index, edit attribution), where the change event goes and the folders' policies.
struct ToolFileAccess {
  lanes::ChatLaneHost& lanes;
  std::optional<std::string> thread_id;  // the chat (its id is the thread id)
  workspace::ChangingWindow window;
  workspace::WorkspaceChangeHooks hooks;
  std::shared_ptr<ports::EventSink> events;  // "vantor://desktop-fs-change" of each write; may be null
  workspace::AiFilePolicyMemory* policies = nullptr;  // the folders' last readable policies; may be null
};

// The largest file whose text an edit loads.
inline constexpr std::uint64_t kEditReadLimitBytes = 2'097'152;

// The path resolved for writing in the chat's bound folders, refused when the AI file policy
// hides it or blocks it from edits.
Result<workspace::WritableToolPath> resolve_edit_target(const ToolFileAccess& context, std::string_view path);

// The text of a file an edit works on: none for a path whose extension marks a binary file (the
// file is not looked at); the reader's message for a file that is missing or cannot be read;
// "<path> is <size> bytes. The body is not loaded. ..." above kEditReadLimitBytes; and a refusal
// for a file that is not UTF-8 text, whose bytes an edit could not write back unchanged.
Result<std::optional<std::string>> read_edit_target_text(const workspace::ResolvedToolPath& target);

// The refusal of an edit of a file with a binary extension.
std::string binary_edit_refusal(std::string_view path);

// Writes the whole text to the resolved path (parent folders made), with `author` as the writer, and
// sends the change event of the agent's write. The FileWrite holds the text before and after. Nothing
// below resolves the path again: the write, its hooks and the ledger take what the resolution gave.
Result<FileWrite> write_tool_file(const ToolFileAccess& context, const workspace::WritableToolPath& target,
                                  const std::string& text, std::string_view author);
// The path resolved for writing as it is now (resolve_edit_target), then written as above.
Result<FileWrite> write_tool_file(const ToolFileAccess& context, std::string_view path,
                                  const std::string& text, std::string_view author);

}  // namespace quorvex::tools
