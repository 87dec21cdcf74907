#include "agent/turn/context/step_budget.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "llm/context_slot_messages.h"

namespace quorvex::turn {
namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

std::string zero_padded(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

}  // namespace

std::string render_user_datetime(const platform::LocalDateTime& local) {
  const long magnitude = std::labs(local.utc_offset_seconds);
  const long hours = magnitude / 3600;
  const long minutes = magnitude % 3600 / 60;
  std::string offset = std::string("UTC") + (local.utc_offset_seconds < 0 ? "-" : "+") + std::to_string(hours);
  if (minutes != 0) offset += ":" + zero_padded(minutes);
  return std::string("(User's current date/time is: ") + kWeekdays.at(static_cast<std::size_t>(local.weekday) % 7) +
         ", " + kMonths.at(static_cast<std::size_t>(local.month - 1) % 12) + " " + std::to_string(local.day) + ", " +
         std::to_string(local.year) + " " + zero_padded(local.hour) + ":" + zero_padded(local.minute) + " " + offset +
         ".)";
}

std::string next_move_notice(std::string_view date_line) {
  return std::string(date_line) +
         "\n--- Next move ---\nIf you have delivered the user's request, return with no tool calls. Otherwise, your "
         "next action should be the minimum next batch of tool calls to advance toward or deliver the user's request "
         "in the architecturally cleanest way.";
}

std::string step_budget_notice(std::string_view date_line) {
  return std::string(date_line) +
         "\n--- Step budget exhausted ---\nYour tool budget for this handoff is exhausted (30 wakes). Do not call "
         "tools. Summarize what you accomplished in this step so far \u2014 what changed, what remains incomplete "
         "\u2014 then stop.";
}

bool enforce_step_budget(TurnWorld& world, bool orchestrator_drives, std::uint64_t wake_index,
                         std::uint64_t tool_call_count, std::string_view date_line) {
  const bool exhausted =
      orchestrator_drives ? wake_index >= kDrivenWakeBudget : tool_call_count >= kWindowToolCallBudget;
  if (!exhausted) return false;
  world.tool_schemas.clear();
  world.offered_tool_names.clear();
  if (orchestrator_drives) {
    llm::ProviderChatMessage notice = llm::new_chat_message("system", step_budget_notice(date_line));
    llm::put_context_message(world.messages, llm::kCurrentDateSlot, std::move(notice));
  }
  return true;
}

}  // namespace quorvex::turn
