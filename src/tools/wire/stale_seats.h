#pragma once
// Taking expired file seats out of a conversation: the FILE blocks of stale paths are cut from the earlier
// tool messages that hung them, their seated-file maps forget them, and the tool calls that asked for them
// are rewritten to name only the files that stay.

#include <string>
#include <vector>

#include "llm/provider_chat_message.h"

namespace quorvex::tools::wire {

// Unseats the stale paths (normalised; blank ones ignored) from every tool message whose seated-file map
// names one of them, and rewrites the arguments of the calls those messages answer to the paths left
// seated: file-edit tools keep only the edits of those paths, other tools get them as their "paths".
// True when a message or a tool call was changed.
bool unseat_stale_paths(std::vector<llm::ProviderChatMessage>& conversation,
                        const std::vector<std::string>& stale_paths);

}  // namespace quorvex::tools::wire
