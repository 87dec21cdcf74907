#pragma once
// Chats just deleted or archived through the brain commands, from whichever window: a turn any of
// them still runs is stopped as the stop command stops it (the windows hear of it) and waited for
// until its task has ended, its last store included (which a deleted chat's store refuses, and an
// archived one keeps, archived), so that what the command answers is the chat as it stays.

#include <chrono>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "shell/app.h"

namespace quorvex::commands {

// The longest wait for a stopped turn: one that never ends lets the command answer all the same.
inline constexpr std::chrono::milliseconds kClosingTurnWait{20'000};

runtime::Task<void> stop_turns_of_closed_chats(shell::App& app, std::vector<std::string> chat_ids);

}  // namespace quorvex::commands
