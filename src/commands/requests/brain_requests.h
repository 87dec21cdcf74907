#pragma once
// The requests of the brain store, mutation ledger and workspace store commands that read more
// than one argument.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/core/command_request.h"
#include "records/stored/brain_thread_args.h"
#include "records/stored/workspace_requests.h"

namespace quorvex::commands {

// vantor_desktop_brain_archive_thread, vantor_desktop_brain_unarchive_thread: the thread, the time
// of the change and, for a Roduzazed job's threads, the job and its second thread.
struct ArchiveThreadArgs {
  std::string thread_id;
  std::string updated_at;
  std::optional<std::string> roduzazed_job_id;
  std::optional<std::string> thread_id_b;
};
constexpr auto describe_args(ArgsTag<ArchiveThreadArgs>) {
  using R = ArchiveThreadArgs;
  return arg_fields(arg_field("threadId", &R::thread_id), arg_field("updatedAt", &R::updated_at),
                    arg_field("roduzazedJobId", &R::roduzazed_job_id), arg_field("threadIdB", &R::thread_id_b));
}

// vantor_desktop_brain_update_thread_meta: the patch, and beside it the keys of the queued messages the
// window had seen when it wrote the chat's queue (a stored entry whose key it had not seen is kept).
struct UpdateThreadMetaRequest {
  records::stored::UpdateThreadMetaArgs args;
  std::optional<std::vector<std::string>> queued_sends_base;
};
constexpr auto describe_args(ArgsTag<UpdateThreadMetaRequest>) {
  using R = UpdateThreadMetaRequest;
  return arg_fields(arg_field("args", &R::args), arg_field("queuedSendsBase", &R::queued_sends_base));
}

// vantor_record_workspace_mutation: the workspace folder and the mutation applied to it.
struct RecordMutationArgs {
  std::string folder;
  records::stored::RecordWorkspaceMutationRequest args;
};
constexpr auto describe_args(ArgsTag<RecordMutationArgs>) {
  using R = RecordMutationArgs;
  return arg_fields(arg_field("folder", &R::folder), arg_field("args", &R::args));
}

// vantor_get_latest_workspace_mutation: the workspace folder and, optionally, one file of it.
struct LatestMutationArgs {
  std::string folder;
  std::optional<std::string> path;
};
constexpr auto describe_args(ArgsTag<LatestMutationArgs>) {
  using R = LatestMutationArgs;
  return arg_fields(arg_field("folder", &R::folder), arg_field("path", &R::path));
}

// vantor_list_workspace_mutations: the workspace folder, the earliest time (RFC 3339, optional) and
// the most mutations to list (optional).
struct ListMutationsArgs {
  std::string folder;
  std::optional<std::string> since;
  std::optional<std::uint32_t> limit;
};
constexpr auto describe_args(ArgsTag<ListMutationsArgs>) {
  using R = ListMutationsArgs;
  return arg_fields(arg_field("folder", &R::folder), arg_field("since", &R::since), arg_field("limit", &R::limit));
}

// vantor_mark_workspace_mutation_rolled_back
struct MarkRolledBackArgs {
  std::string folder;
  records::stored::MarkWorkspaceMutationRolledBackRequest args;
};
constexpr auto describe_args(ArgsTag<MarkRolledBackArgs>) {
  using R = MarkRolledBackArgs;
  return arg_fields(arg_field("folder", &R::folder), arg_field("args", &R::args));
}

// vantor_write_workspace_brain_debug_file: a path relative to the brain folder, and the text.
struct DebugFileArgs {
  std::string path;
  std::string content;
};
constexpr auto describe_args(ArgsTag<DebugFileArgs>) {
  using R = DebugFileArgs;
  return arg_fields(arg_field("path", &R::path), arg_field("content", &R::content));
}

// vantor_mint_lane_workspace_map
struct LaneWorkspaceMapArgs {
  std::string thread_id;
  std::optional<std::string> salience_query;
};
constexpr auto describe_args(ArgsTag<LaneWorkspaceMapArgs>) {
  using R = LaneWorkspaceMapArgs;
  return arg_fields(arg_field("threadId", &R::thread_id), arg_field("salienceQuery", &R::salience_query));
}

}  // namespace quorvex::commands
