#include "agent/loop/state/chat_turn_tasks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "runtime/timer.h"

namespace quorvex::host_turn {
namespace {

// How often a wait looks again: a stopped turn ends within a few of these.
constexpr std::chrono::milliseconds kLookAgain{25};

struct RunningChatTurns {
  std::mutex mutex;
  std::map<std::string, std::size_t, std::less<>> count;  // chat id: its running turn tasks
};

RunningChatTurns& running() {
  static RunningChatTurns turns;
  return turns;
}

}  // namespace

ChatTurnTask::ChatTurnTask(std::string chat_id) : chat_id_(std::move(chat_id)) {
  RunningChatTurns& turns = running();
  std::lock_guard<std::mutex> lock(turns.mutex);
  ++turns.count[chat_id_];
}

ChatTurnTask::~ChatTurnTask() {
  if (chat_id_.empty()) return;
  RunningChatTurns& turns = running();
  std::lock_guard<std::mutex> lock(turns.mutex);
  auto found = turns.count.find(chat_id_);
  if (found != turns.count.end() && --found->second == 0) turns.count.erase(found);
}

bool chat_turn_running(std::string_view chat_id) {
  RunningChatTurns& turns = running();
  std::lock_guard<std::mutex> lock(turns.mutex);
  return turns.count.find(chat_id) != turns.count.end();
}

runtime::Task<bool> chat_turns_ended(std::vector<std::string> chat_ids, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  const auto any_running = [&chat_ids] {
    return std::any_of(chat_ids.begin(), chat_ids.end(), [](const std::string& id) { return chat_turn_running(id); });
  };
  while (any_running()) {
    if (std::chrono::steady_clock::now() >= give_up) co_return false;
    co_await runtime::sleep_for(kLookAgain);
  }
  co_return true;
}

}  // namespace quorvex::host_turn
