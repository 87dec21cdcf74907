#include "agent/file_edits/writes/tool_file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "support/diag.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/git_settings_writes.h"
#include "workspace/index_file_policy.h"
#include "workspace/workspace_change_handler.h"

namespace quorvex::tools {
namespace {

std::string too_large_text(std::string_view path, std::uint64_t size) {
  return std::string(path) + " is " + std::to_string(size) +
         " bytes. The body is not loaded. The file is on disk; use the terminal to read it.";
}

}  // namespace

Result<workspace::WritableToolPath> resolve_edit_target(const ToolFileAccess& context, std::string_view path) {
  auto resolved = workspace::resolve_tool_write_path(context.lanes, context.thread_id, std::nullopt, path);
  if (!resolved.ok()) return resolved;
  const workspace::AiFilePolicyRead policy =
      workspace::load_ai_file_policy(context.lanes.paths(), resolved->resolved().root, context.policies);
  const std::string rooted = resolved->resolved().confined.rooted();
  if (policy.hides(rooted)) return Err(std::string(workspace::kPolicyHiddenText), ErrorKind::kRefused);
  if (policy.blocks_edit(rooted)) return Err(std::string(workspace::kPolicyEditBlockedText), ErrorKind::kRefused);
  // Refused before anything is read or made; the text a write would hold is judged again as it is written.
  if (auto refused = workspace::git_settings_write_refusal(resolved->resolved().root, resolved->resolved().path, "",
                                                           path, workspace::git_user_files(context.lanes.paths()))) {
    return Err(std::move(*refused), ErrorKind::kRefused);
  }
  return resolved;
}

std::string binary_edit_refusal(std::string_view path) {
  return std::string(path) +
         " has a binary file extension. The file tools edit text files only; nothing was changed.";
}

Result<std::optional<std::string>> read_edit_target_text(const workspace::ResolvedToolPath& target) {
  const std::string shown = target.path.string();
  if (workspace::is_binary_extension(shown)) return std::optional<std::string>{};
  auto jail = paths::JailedFolder::open(target.confined.folder, target.confined.lookup);
  if (!jail.ok()) return Err(jail.error());
  paths::OpenedBeneath opened = jail->open_entry(target.confined.relative, paths::kReadWholeFileFlags);
  if (!opened.ok()) {
    if (opened.error == ENXIO) return Err(paths::not_regular_file_error(shown));
    return Err(paths::beneath_error_text(opened.error));
  }
  struct stat info {};
  if (::fstat(opened.fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) > kEditReadLimitBytes) {
    return Err(too_large_text(shown, static_cast<std::uint64_t>(info.st_size)));
  }
  auto bytes = paths::read_whole_regular_file(opened.fd.get(), shown, kEditReadLimitBytes);
  if (!bytes.ok()) return Err(bytes.error());
  if (!is_valid_utf8(*bytes)) {
    return Err(shown + " is not UTF-8 text. The file tools edit text files only; nothing was changed.");
  }
  return std::optional<std::string>{std::move(bytes).value()};
}

Result<FileWrite> write_tool_file(const ToolFileAccess& context, std::string_view path,
                                  const std::string& text, std::string_view author) {
  auto target = resolve_edit_target(context, path);
  if (!target.ok()) return Err(target.error());
  return write_tool_file(context, *target, text, author);
}

Result<FileWrite> write_tool_file(const ToolFileAccess& context, const workspace::WritableToolPath& target,
                                  const std::string& text, std::string_view author) {
  auto written = workspace::write_resolved_file(context.lanes.paths(), context.window, target, text,
                                                std::string(author), context.hooks);
  if (!written.ok()) return Err(written.error());
  if (written->agent_change && context.events) {
    if (Status sent =
            context.events->emit(std::string(workspace::kDesktopFsChangeEvent), *written->agent_change);
        !sent.ok()) {
      diag::line(diag::kDesktop, "desktop-fs-change emit failed: " + sent.error());
    }
  }
  return FileWrite{target.resolved().root,
                   target.below_root(),
                   written->result.existed,
                   std::move(written->result.before_content),
                   text,
                   written->result.bytes_written,
                   std::move(written->result.created_folders)};
}

}  // namespace quorvex::tools
