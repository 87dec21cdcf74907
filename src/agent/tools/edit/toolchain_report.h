#pragma once
// The host toolchain report of a file-mutation result: after a mutation, the toolchains of the languages its
// changed files belong to, detected in the project folder those files lie in, written under
// "architectureToolchains". It runs a probe per language (blocking, each with a time limit): call it from
// the blocking pool.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::tools {

// `changes` is the mutation's list of completed changes (each with a "path"). The project folder is the
// bound folder of the first changed path that resolves under a writable folder of the chat; without a thread
// id, or without such a path, nothing is added. The records, in ascending language order, replace any
// "architectureToolchains" the result held; with none detected the result is left as it was. `search_path`
// is the process's PATH as the app read it.
void find_toolchains_on_path(lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
                             Json& result, const Json& changes, std::string_view search_path,
                             std::chrono::milliseconds time_limit = terminal::kToolchainProbeTimeLimit);

}  // namespace quorvex::tools
