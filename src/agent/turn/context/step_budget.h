#pragma once
// The date seat of a turn: the next-move notice after each tool round and, when a turn has used its step
// budget, the step-budget notice; both are headed by the user's local date and time.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_platform_facts.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// A Roduzazed-driven turn's budget ends at its 31st request; a window turn's at its 150th tool call.
inline constexpr std::uint64_t kDrivenWakeBudget = 31;
inline constexpr std::uint64_t kWindowToolCallBudget = 150;

// "(User's current date/time is: Thu, December 17, 2026 09:05 UTC+1.)": the offset's sign (plus for zero),
// its whole hours and, when it has minutes, ":MM" ("UTC-0:30" for half an hour west of UTC).
std::string render_user_datetime(const platform::LocalDateTime& local);

// The date line, then "--- Next move ---" and what the next move should be.
std::string next_move_notice(std::string_view date_line);
// The date line, then "--- Step budget exhausted ---" and the instruction to summarise and stop.
std::string step_budget_notice(std::string_view date_line);

// Once the budget is used (Roduzazed-driven: wake index 31 or more; else 150 tool calls or more) the next
// request offers no tools, and a Roduzazed-driven turn gets the step-budget notice as the date seat of the
// whole list. True when the budget is used.
bool enforce_step_budget(TurnWorld& world, bool orchestrator_drives, std::uint64_t wake_index,
                         std::uint64_t tool_call_count, std::string_view date_line);

}  // namespace quorvex::turn
