#pragma once
// The workspace map of a coding thread's chat, minted on the blocking pool from the folder the chat
// is bound to, as the host's operations hand it to the job: the map text, whether the folder holds
// a source file, and the files most likely relevant to the salience query.

#include <string>
#include <vector>

#include "orchestrator/host/roduzazed_host_services.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

inline constexpr const char* kWorkspaceMapEmpty = "Roduzazed workspace map mint returned empty.";

struct ChatWorkspaceMap {
  std::string text;  // as minted, untrimmed
  bool has_source_files = false;
  std::vector<std::string> likely_relevant_paths;
};

// The map of the chat's bound folder ranked for the query ("" for none). Errors: the mint's own
// (no chat id, no folder bound to the chat, a bound folder that is not a directory, the listing),
// and kWorkspaceMapEmpty when the map text is blank.
runtime::Task<Result<ChatWorkspaceMap>> await_chat_workspace_map(const RoduzazedHostServices& services,
                                                                 std::string thread_id, std::string salience_query);

}  // namespace quorvex::orchestrator::host
