#pragma once
// After a tool round touched files, earlier exchanges that still carry those files' bodies are rewritten:
// an earlier read keeps only the files that were not touched again (in seated-file mode its stale blocks
// are hung as one-line references instead), an earlier edit or create is rewritten without the stale
// bodies, and an exchange left with nothing of its own is reported as superseded, for the compaction of
// the round to drop. Runs inside the turn on data the turn owns; nothing here fails.
//
// The seated-file flag is set for window-started turns, which carry file bodies inside tool results, and
// clear for Roduzazed-driven turns, which keep them in the CURRENT VERSIONS deposit.

#include <set>
#include <span>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"
#include "agent/core/tool_result.h"
#include "support/json.h"
#include "agent/turn/rounds/tool_round_messages.h"

namespace quorvex::turn {

// Rewrites the earlier exchanges that named the touched paths, then those that seat the released paths;
// returns the ids of the exchanges wholly superseded.
std::set<std::string> reseat_files_after_tool_round(std::vector<llm::ProviderChatMessage>& messages,
                                                    CallsById& calls_by_id,
                                                    const std::vector<std::string>& touched_paths,
                                                    const std::vector<std::string>& released_paths,
                                                    bool seated_files);

// Seated-file mode only: rewrites the exchanges whose tool message seats one of the paths to the files it
// still seats; returns the ids of those that seat nothing else.
std::set<std::string> reseat_file_results(std::vector<llm::ProviderChatMessage>& messages, CallsById& calls_by_id,
                                          const std::vector<std::string>& paths, bool seated_files);

}  // namespace quorvex::turn
