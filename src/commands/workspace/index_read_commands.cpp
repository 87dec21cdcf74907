#include "commands/workspace/index_read_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "commands/brain/brain_command_frame.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "lanes/chat_lane_host.h"
#include "records/codec.h"
#include "records/record_json.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "support/text.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/edit_attribution.h"
#include "workspace/file_tree.h"
#include "workspace/index_lookups.h"
#include "workspace/ranked_files.h"
#include "workspace/tool_path_resolution.h"
#include "workspace/workspace_file_rank.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLargestDefaultLimit = 20;
constexpr std::uint32_t kRankedDefaultLimit = 15;

std::size_t effective_limit(const std::optional<std::uint32_t>& limit, std::uint32_t fallback) {
  return std::max<std::size_t>(limit.value_or(fallback), 1);
}

// The workspace open in the calling window and its index store, found inline (after `registry`).
Result<std::pair<fs::path, fs::path>> window_index_store(const shell::InvokeCall& call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry.error());
  return registry::require_window_blocks_db(**registry, call.window_label);
}

// Takes the window's workspace and store, runs `rank(snapshots, root, store)` on the blocking pool
// (with the application's concern snapshots) and answers its ranked files.
template <class Rank>
runtime::Task<void> answer_ranked_files(shell::InvokeCall call, Rank rank) {
  auto store = window_index_store(call);
  if (reject_on_error(call, store)) co_return;
  auto snapshots = take_state<workspace::ConcernSnapshotCache>(call, "concernSnapshots");
  if (reject_on_error(call, snapshots)) co_return;
  auto job = [store = *store, snapshots = *snapshots, rank = std::move(rank)]() -> Result<OrderedJson> {
    auto files = rank(*snapshots, store.first, store.second);
    if (!files.ok()) return Err(files.error());
    return workspace::ranked_files_json(*files);
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

}  // namespace

const records::RecordDescription<LaneFolderTree>& describe(records::Tag<LaneFolderTree>) {
  using R = LaneFolderTree;
  static const auto description = records::RecordDescription<R>("LaneFolderTree")
                                      .required("folder", &R::folder)
                                      .required("isWritable", &R::is_writable)
                                      .required("tree", &R::tree);
  return description;
}

runtime::Task<void> lane_file_tree(shell::InvokeCall call, std::optional<std::string> thread_id) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  auto binding = workspace::require_chat_binding(**lanes, thread_id);
  if (reject_on_error(call, binding)) co_return;
  std::vector<lanes::BoundFolder> folders{binding->main};
  folders.insert(folders.end(), binding->attached.begin(), binding->attached.end());

  auto job = [app = (*lanes)->paths(), folders = std::move(folders)]() -> Result<OrderedJson> {
    OrderedJson trees = OrderedJson::array();
    for (const lanes::BoundFolder& folder : folders) {
      auto tree = workspace::build_workspace_file_tree(app, fs::path(folder.folder));
      if (!tree.ok()) return Err(tree.error());
      OrderedJson entry = OrderedJson::object();
      entry["folder"] = folder.folder;
      entry["isWritable"] = folder.is_writable;
      entry["tree"] = *tree;
      trees.push_back(std::move(entry));
    }
    return trees;
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

runtime::Task<void> largest_code_files(shell::InvokeCall call, std::optional<std::uint32_t> limit) {
  auto store = window_index_store(call);
  if (reject_on_error(call, store)) co_return;
  auto job = [store = *store, limit = effective_limit(limit, kLargestDefaultLimit)]() -> Result<OrderedJson> {
    auto files = workspace::list_largest_indexed_files(store.first, store.second, limit);
    if (!files.ok()) return Err(files.error());
    OrderedJson entries = OrderedJson::array();
    for (const workspace::LargestIndexedFile& file : *files) {
      OrderedJson entry = OrderedJson::object();
      entry["path"] = file.path;
      entry["size"] = file.byte_count;
      entry["lineCount"] = file.line_count;
      entries.push_back(std::move(entry));
    }
    return entries;
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

runtime::Task<void> likely_relevant_files(shell::InvokeCall call, FileQueryArgs args) {
  const std::size_t limit = effective_limit(args.limit, kRankedDefaultLimit);
  return answer_ranked_files(
      std::move(call), [query = std::move(args.query), limit](workspace::ConcernSnapshotCache& snapshots,
                                                               const fs::path& root, const fs::path& store) {
        return workspace::rank_workspace_files(snapshots, root, store, query, limit);
      });
}

runtime::Task<void> ranked_files(shell::InvokeCall call, FileQueryArgs args) {
  const std::size_t limit = effective_limit(args.limit, kRankedDefaultLimit);
  return answer_ranked_files(
      std::move(call), [query = std::move(args.query), limit](workspace::ConcernSnapshotCache& snapshots,
                                                               const fs::path& root, const fs::path& store) {
        return workspace::list_concern_ranked_files(snapshots, root, store, query, limit);
      });
}

runtime::Task<void> load_workspace_file_mise(shell::InvokeCall call, std::string path) {
  auto store = window_index_store(call);
  if (reject_on_error(call, store)) co_return;
  auto job = [store = *store, path = std::move(path)]() -> Result<JsonText> {
    auto record = workspace::load_indexed_file_rows(store.first, store.second, path);
    if (!record.ok()) return Err(record.error());
    if (!*record) return JsonText{"null"};
    auto text = records::write_json_text(**record);  // the keys in field order
    if (!text.ok()) return Err(text.error());
    return JsonText{std::move(text).value()};
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

runtime::Task<void> mint_lane_workspace_map(shell::InvokeCall call, LaneWorkspaceMapArgs args) {
  auto snapshots = take_state<workspace::ConcernSnapshotCache>(call, "concernSnapshots");
  if (reject_on_error(call, snapshots)) co_return;
  // The chat's folder is checked on the blocking pool too: it is a look at the disk.
  auto job = [app = app_paths(*call.app), snapshots = *snapshots,
              lanes = call.app->state().try_get<lanes::ChatLaneHost>(),
              attribution = call.app->state().try_get<workspace::EditAttribution>(),
              policies = call.app->state().try_get<workspace::AiFilePolicyMemory>(),
              args = std::move(args)]() -> Result<OrderedJson> {
    auto input = workspace::prepare_chat_workspace_map(lanes.get(), args.thread_id, args.salience_query);
    if (!input.ok()) return Err(input.error());
    workspace::LastEditByUser last_edit_by_user;
    if (attribution) {
      last_edit_by_user = [&attribution](const fs::path& root, std::string_view path) {
        return attribution->last_edit_by_user(root, path);
      };
    }
    auto map = workspace::mint_workspace_map(app, *snapshots, input->root, input->salience_query, "", input->options,
                                             last_edit_by_user, policies.get());
    if (!map.ok()) return Err(map.error());
    if (trim_white_space(map->workspace_file_tree).empty()) return Err("Workspace map mint returned empty.");
    OrderedJson answer = OrderedJson::object();
    answer["workspaceFileTree"] = map->workspace_file_tree;
    answer["workspaceHasSourceFiles"] = map->workspace_has_source_files;
    answer["likelyRelevantPaths"] = map->likely_relevant_paths;
    return answer;
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

}  // namespace quorvex::commands
