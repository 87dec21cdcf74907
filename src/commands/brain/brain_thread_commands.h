#pragma once
// The window's commands over the threads of a workspace brain store: reading the index, a thread
// and its feed; creating, patching, tombstoning, deleting, truncating and archiving threads;
// saving the tab map and the workspace record. Each takes its managed state in order (the first
// that cannot be taken answers the call), finds its store inline, runs the store work on the
// blocking pool and announces changes with "vantor://desktop-brain-notify".

#include <string>

#include "commands/requests/brain_requests.h"
#include "records/json_schema.h"
#include "records/stored/brain_thread_args.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_desktop_brain_load_index
runtime::Task<void> brain_load_index(shell::InvokeCall call);
// vantor_desktop_brain_load_thread
runtime::Task<void> brain_load_thread(shell::InvokeCall call, std::string thread_id);
// vantor_desktop_brain_load_feed
runtime::Task<void> brain_load_feed(shell::InvokeCall call, std::string thread_id);
// vantor_desktop_brain_create_thread
runtime::Task<void> brain_create_thread(shell::InvokeCall call, records::stored::CreateThreadArgs args);
// What vantor_desktop_brain_update_thread_meta answers when no thread has the patch's id: the patch as the
// window sent it, an object with its `id` (otherwise it answers the thread as it is stored now).
struct UnmatchedThreadPatch {};

// vantor_desktop_brain_update_thread_meta
runtime::Task<void> brain_update_thread_meta(shell::InvokeCall call, UpdateThreadMetaRequest request);
// vantor_desktop_brain_tombstone_whiteboard
runtime::Task<void> brain_tombstone_whiteboard(shell::InvokeCall call, records::stored::TombstoneWhiteboardArgs args);
// vantor_desktop_brain_save_thread_map
runtime::Task<void> brain_save_thread_map(shell::InvokeCall call, Json map);
// vantor_desktop_brain_save_workspace_meta
runtime::Task<void> brain_save_workspace_meta(shell::InvokeCall call, Json project);
// vantor_desktop_brain_delete_threads
runtime::Task<void> brain_delete_threads(shell::InvokeCall call, records::stored::DeleteThreadsArgs args);
// vantor_desktop_brain_truncate_thread
runtime::Task<void> brain_truncate_thread(shell::InvokeCall call, records::stored::TruncateThreadArgs args);
// vantor_desktop_brain_truncate_after
runtime::Task<void> brain_truncate_after(shell::InvokeCall call, records::stored::TruncateAfterArgs args);
// vantor_desktop_brain_archive_thread
runtime::Task<void> brain_archive_thread(shell::InvokeCall call, ArchiveThreadArgs args);
// vantor_desktop_brain_unarchive_thread
runtime::Task<void> brain_unarchive_thread(shell::InvokeCall call, ArchiveThreadArgs args);
// vantor_desktop_brain_archive_roduzazed_units
runtime::Task<void> brain_archive_roduzazed_units(shell::InvokeCall call, records::stored::ArchiveRoduzazedUnitsArgs args);

}  // namespace quorvex::commands

namespace quorvex::records {

template <>
struct ValueSchema<commands::UnmatchedThreadPatch> {
  static Json schema() {
    return Json{{"type", "object"},
                {"additionalProperties", true},
                {"properties", {{"id", {{"type", "string"}}}}},
                {"required", Json::array({"id"})}};
  }
};

}  // namespace quorvex::records
