#include "commands/brain/workspace_mutation_commands.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brain/mutation_ledger.h"
#include "commands/brain/brain_command_frame.h"
#include "commands/brain/brain_store_paths.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "records/stored/workspace_requests.h"
#include "support/text.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

// The most mutations one list answers.
constexpr std::int64_t kListedMutations = 200;

// The brain store of the trimmed folder (the folder itself is neither read nor written).
Result<fs::path> ledger_store(shell::InvokeCall& call, std::string_view folder) {
  const std::string root = trimmed(folder);
  if (root.empty()) return Err("folder is required for workspace mutation.");
  return folder_brain_db_path(app_paths(*call.app), root);
}

}  // namespace

runtime::Task<void> record_workspace_mutation(shell::InvokeCall call, RecordMutationArgs args) {
  auto path = ledger_store(call, args.folder);
  if (reject_on_error(call, path)) co_return;
  auto job = [mutation = std::move(args.args.mutation)](brain::HistoryStore& store) {
    return brain::record_workspace_mutation(store, mutation);
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> get_latest_workspace_mutation(shell::InvokeCall call, LatestMutationArgs args) {
  auto path = ledger_store(call, args.folder);
  if (reject_on_error(call, path)) co_return;
  auto job = [file = std::move(args.path)](brain::HistoryStore& store) {
    std::optional<std::string_view> only;
    if (file) only = *file;
    return brain::latest_applied_mutation(store, only);
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> list_workspace_mutations(shell::InvokeCall call, ListMutationsArgs args) {
  auto path = ledger_store(call, args.folder);
  if (reject_on_error(call, path)) co_return;
  auto job = [since = std::move(args.since), limit = static_cast<std::int64_t>(args.limit.value_or(kListedMutations))](brain::HistoryStore& store) {
    std::optional<std::string_view> from;
    if (since) from = *since;
    return brain::applied_mutations_since(store, from, std::min<std::int64_t>(limit, kListedMutations));
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

runtime::Task<void> mark_workspace_mutation_rolled_back(shell::InvokeCall call, MarkRolledBackArgs args) {
  auto path = ledger_store(call, args.folder);
  if (reject_on_error(call, path)) co_return;
  auto job = [args = std::move(args.args)](brain::HistoryStore& store) {
    return brain::mark_mutation_rolled_back(store, trimmed(args.mutation_id), args.rollback_mutation_id,
                                            args.rolled_back_at);
  };
  respond_command_result(call, co_await run_brain_job(call, *path, std::move(job)));
}

}  // namespace quorvex::commands
