#pragma once
// What the Designer reads of the chat it fights over: the chat's stored thread, loaded from the
// project's brain store, as one text of its turns' messages.

#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::designer {

inline constexpr std::string_view kNoStoredThread = "This chat has no stored thread yet.";

// The thread object with its "turns" from the project's brain store (created when missing), or the
// store's error, or kNoStoredThread. Reads the disk: run it on the blocking pool.
Result<Json> load_stored_chat_thread(const ports::AppPaths& paths, brain::HistoryStores& stores,
                                     std::string_view project_folder, std::string_view thread_id);

// Each turn's user message and then the assistant's messages that are not reasoning, their texts
// trimmed, blank ones left out, joined by a blank line; empty for a thread without turns.
std::string designer_transcript(const Json& thread);

}  // namespace quorvex::orchestrator::designer
