#include "lanes/folder_bindings.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "lanes/chat_lane_persist.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_journal.h"
#include "paths/workspace_root.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

// Chat id and folder checked, in that order.
struct Checked {
  std::string chat_id;
  std::string folder;
};

// What a change asks of its folder: to be bound (and so to pass the folder check), or only to be named.
enum class FolderUse { BindWritable, BindReadOnly, NameOnly };

Result<Checked> check(std::string_view chat_id, std::string_view folder, FolderUse use) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  auto path = use == FolderUse::NameOnly ? require_folder_path(folder)
                                         : require_chat_folder(folder, use == FolderUse::BindWritable);
  if (!path.ok()) return Err(path.error());
  return Checked{std::move(id).value(), std::move(path).value()};
}

std::string backquoted(const std::string& text) { return "`" + text + "`"; }

std::string rebind_error(const std::string& chat_id, const std::string& bound, const std::string& folder) {
  return "Chat " + backquoted(chat_id) + " is already bound to " + backquoted(bound) + "; cannot rebind to " +
         backquoted(folder) + ".";
}

// Runs `change` on the chat's existing binding under the bindings lock; `change`
// answers whether it changed anything, and only a change is persisted.
template <class Change>
Result<lanes::ChatBinding> change_binding(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                          std::string_view folder, FolderUse use,
                                          std::string_view unbound_error, Change change) {
  auto args = check(chat_id, folder, use);
  if (!args.ok()) return Err(args.error());
  lanes::ChatBinding changed;
  {
    auto bindings = lanes.bindings.lock();
    if (!bindings.ok()) return Err(bindings.error());
    const auto it = (*bindings)->find(args->chat_id);
    if (it == (*bindings)->end()) return Err("Chat " + backquoted(args->chat_id) + std::string(unbound_error));
    auto outcome = change(it->second, *args);
    if (!outcome.ok()) return Err(outcome.error());
    if (!*outcome) return it->second;
    changed = it->second;
    lanes::record_lane_change(lanes, lanes::LaneChange{lanes::LaneChange::Kind::Bind, {}, changed.chat_id, changed});
  }
  lanes.saves.note_change();
  return changed;
}

}  // namespace

Result<std::string> require_chat_folder(std::string_view folder, bool writable) {
  auto path = require_folder_path(folder);
  if (!path.ok()) return Err(path.error());
  auto checked = paths::check_chat_folder(std::filesystem::path(*path), writable);
  if (!checked.ok()) return Err(checked.error());
  return to_valid_utf8(checked->string());
}

Result<lanes::ChatBinding> bind_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                            std::string_view folder) {
  auto args = check(chat_id, folder, FolderUse::BindWritable);
  if (!args.ok()) return Err(args.error());
  lanes::ChatBinding created;
  {
    auto bindings = lanes.bindings.lock();
    if (!bindings.ok()) return Err(bindings.error());
    const auto it = (*bindings)->find(args->chat_id);
    if (it != (*bindings)->end()) {
      if (is_same_path(it->second.main.folder, args->folder)) return it->second;
      return Err(rebind_error(args->chat_id, it->second.main.folder, args->folder));
    }
    created = lanes::ChatBinding{args->chat_id, lanes::BoundFolder{args->folder, true}, {}};
    (*bindings)->insert_or_assign(args->chat_id, created);
    lanes::record_lane_change(lanes, lanes::LaneChange{lanes::LaneChange::Kind::Bind, {}, created.chat_id, created});
  }
  lanes.saves.note_change();
  return created;
}

Result<DeskBinding> bind_desk_chat_folder(lanes::ChatLaneState& lanes, std::string_view label,
                                          std::string_view chat_id, std::string_view folder) {
  auto binding = bind_chat_folder(lanes, chat_id, folder);
  if (!binding.ok()) return Err(binding.error());
  auto desk = set_desk_chat(lanes, label, binding->chat_id);
  if (!desk.ok()) return Err(desk.error());
  return DeskBinding{binding->chat_id, binding->main.folder, *binding};
}

Result<lanes::ChatBinding> attach_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder, bool writable) {
  const FolderUse use = writable ? FolderUse::BindWritable : FolderUse::BindReadOnly;
  constexpr std::string_view kUnbound = " has no main bind. Bind the chat before attaching folders.";
  return change_binding(lanes, chat_id, folder, use, kUnbound,
                        [writable](lanes::ChatBinding& binding, const Checked& args) -> Result<bool> {
                          if (is_same_path(binding.main.folder, args.folder)) return false;
                          auto same = std::find_if(binding.attached.begin(), binding.attached.end(),
                                                   [&](const lanes::BoundFolder& entry) {
                                                     return is_same_path(entry.folder, args.folder);
                                                   });
                          if (same != binding.attached.end()) {
                            same->is_writable = writable;
                          } else {
                            binding.attached.push_back(lanes::BoundFolder{args.folder, writable});
                          }
                          return true;
                        });
}

Result<lanes::ChatBinding> detach_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder) {
  return change_binding(lanes, chat_id, folder, FolderUse::NameOnly, " has no main bind.",
                        [](lanes::ChatBinding& binding, const Checked& args) -> Result<bool> {
                          if (is_same_path(binding.main.folder, args.folder)) {
                            return Err("Cannot detach the main folder of chat " + backquoted(args.chat_id) +
                                       "; it is immutable.");
                          }
                          std::erase_if(binding.attached, [&](const lanes::BoundFolder& entry) {
                            return is_same_path(entry.folder, args.folder);
                          });
                          return true;
                        });
}

Status unbind_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  {
    auto bindings = lanes.bindings.lock();
    if (!bindings.ok()) return Err(bindings.error());
    if ((*bindings)->erase(*id) > 0) {
      lanes::record_lane_change(lanes, lanes::LaneChange{lanes::LaneChange::Kind::Unbind, {}, *id, {}});
    }
  }
  lanes.saves.note_change();
  return {};
}

Status check_chat_folder_bind(lanes::ChatLaneState& lanes, std::string_view chat_id, std::string_view folder) {
  auto args = check(chat_id, folder, FolderUse::BindWritable);
  if (!args.ok()) return Err(args.error());
  auto bindings = lanes.bindings.lock();
  if (!bindings.ok()) return Err(bindings.error());
  const auto it = (*bindings)->find(args->chat_id);
  if (it != (*bindings)->end() && !is_same_path(it->second.main.folder, args->folder)) {
    return Err(rebind_error(args->chat_id, it->second.main.folder, args->folder));
  }
  return {};
}

Result<lanes::ChatBinding> bind_chat_to_fallback_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                                        std::string_view folder) {
  return bind_chat_folder(lanes, chat_id, folder);
}

Result<lanes::ChatBinding> bind_chat_to_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                               std::string_view folder) {
  return bind_chat_folder(lanes, chat_id, folder);
}

}  // namespace quorvex::lanes
