#pragma once
// The payload of a "vantor://desktop-fs-change" event: one change to a bound folder's files, seen on
// disk (source "desktop") or written by the agent (source "bot", with what the write changed).

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "workspace/file_mutations.h"

namespace quorvex::workspace {

inline const records::RecordDescription<DiffStats>& describe(records::Tag<DiffStats>) {
  using R = DiffStats;
  static const auto description =
      records::RecordDescription<R>("DiffStats").required("added", &R::added).required("removed", &R::removed);
  return description;
}

struct DesktopFsChange {
  std::string root_path;                  // the bound folder
  std::string action;                     // "add", "change", "unlink", "addDir", "unlinkDir", "rename"
  std::string path;                       // rooted ("/src/a.ts")
  std::string source;                     // "desktop" or "bot"
  std::optional<std::string> old_path;    // a rename's old path, rooted; null otherwise
  std::optional<std::string> new_path;    // a rename's new path, rooted; null otherwise
  std::optional<DiffStats> diff_stats;    // an agent's write: the lines it changed
  std::optional<std::string> before_content;  // an agent's write: the file before it
  std::optional<std::string> content;         // an agent's write: the file it wrote
  std::vector<std::string> created_folders;   // an agent's write: the folders it made, nearest first
};

inline const records::RecordDescription<DesktopFsChange>& describe(records::Tag<DesktopFsChange>) {
  using R = DesktopFsChange;
  static const auto description = records::RecordDescription<R>("DesktopFsChange")
                                      .required("rootPath", &R::root_path)
                                      .required("action", &R::action)
                                      .required("path", &R::path)
                                      .required("source", &R::source)
                                      .optional("oldPath", &R::old_path)
                                      .optional("newPath", &R::new_path)
                                      .optional("diffStats", &R::diff_stats)
                                      .omit_when_absent()
                                      .optional("beforeContent", &R::before_content)
                                      .omit_when_absent()
                                      .optional("content", &R::content)
                                      .omit_when_absent()
                                      .defaulted("createdFolders", &R::created_folders)
                                      .omit_when_empty();
  return description;
}

}  // namespace quorvex::workspace
