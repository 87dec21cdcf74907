#pragma once
// The window's commands over a workspace's mutation ledger: record a mutation that was applied to
// files, fetch the newest applied one (of the workspace or of one file), list the applied ones since a
// time, mark one rolled back. The
// store is the brain store of the folder the call names; the ledger work runs on the blocking pool.

#include "commands/requests/brain_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_record_workspace_mutation
runtime::Task<void> record_workspace_mutation(shell::InvokeCall call, RecordMutationArgs args);
// vantor_get_latest_workspace_mutation
runtime::Task<void> get_latest_workspace_mutation(shell::InvokeCall call, LatestMutationArgs args);
// vantor_list_workspace_mutations
runtime::Task<void> list_workspace_mutations(shell::InvokeCall call, ListMutationsArgs args);
// vantor_mark_workspace_mutation_rolled_back
runtime::Task<void> mark_workspace_mutation_rolled_back(shell::InvokeCall call, MarkRolledBackArgs args);

}  // namespace quorvex::commands
