#include "orchestrator/table/lite_interjections.h"

#include <algorithm>
#include <utility>

#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

LiteInterjectState* find_state(std::map<std::string, LiteInterjectState>& states, std::string_view job_id) {
  auto found = states.find(std::string(job_id));
  return found == states.end() ? nullptr : &found->second;
}

}  // namespace

std::shared_ptr<PauseGateNotifier> lite_interject_signal(OrchestratorHostController& controller,
                                                         std::string_view job_id) {
  auto states = controller.lite_interjects.lock_or_fatal();
  return (*states)[std::string(job_id)].signal;
}

std::shared_ptr<PauseGateNotifier> push_lite_interjection(OrchestratorHostController& controller,
                                                          std::string_view job_id, std::string_view turn_id) {
  auto states = controller.lite_interjects.lock_or_fatal();
  LiteInterjectState& state = (*states)[std::string(job_id)];
  state.queue.push_back({std::string(turn_id), std::nullopt});
  return state.signal;
}

void request_lite_interrupt(OrchestratorHostController& controller, std::string_view job_id) {
  std::shared_ptr<PauseGateNotifier> signal;
  {
    auto states = controller.lite_interjects.lock_or_fatal();
    LiteInterjectState* state = find_state(*states, job_id);
    if (state == nullptr) return;
    state->interrupt = true;
    signal = state->signal;
  }
  signal->wake();
}

bool take_lite_interrupt(OrchestratorHostController& controller, std::string_view job_id) {
  auto states = controller.lite_interjects.lock_or_fatal();
  LiteInterjectState* state = find_state(*states, job_id);
  return state != nullptr && std::exchange(state->interrupt, false);
}

bool has_pending_lite_interjection(OrchestratorHostController& controller, std::string_view job_id) {
  auto states = controller.lite_interjects.lock_or_fatal();
  LiteInterjectState* state = find_state(*states, job_id);
  return state != nullptr && std::any_of(state->queue.begin(), state->queue.end(),
                                         [](const LiteInterjectItem& item) { return !item.reply; });
}

void settle_lite_interjection(OrchestratorHostController& controller, std::string_view job_id,
                              std::string_view turn_id, std::string_view reply) {
  std::shared_ptr<PauseGateNotifier> signal;
  {
    auto states = controller.lite_interjects.lock_or_fatal();
    LiteInterjectState* state = find_state(*states, job_id);
    if (state == nullptr) return;
    auto pending = std::find_if(state->queue.begin(), state->queue.end(), [turn_id](const LiteInterjectItem& item) {
      return !item.reply && item.turn_id == turn_id;
    });
    if (pending != state->queue.end()) pending->reply = std::string(reply);
    signal = state->signal;
  }
  signal->wake();
}

std::vector<std::string> drain_lite_interjection_replies(OrchestratorHostController& controller,
                                                         std::string_view job_id) {
  std::vector<std::string> replies;
  auto states = controller.lite_interjects.lock_or_fatal();
  LiteInterjectState* state = find_state(*states, job_id);
  if (state == nullptr) return replies;
  std::vector<LiteInterjectItem> still_pending;
  for (LiteInterjectItem& item : state->queue) {
    if (!item.reply) {
      still_pending.push_back(std::move(item));
    } else if (!is_blank(*item.reply)) {
      replies.push_back(std::move(*item.reply));
    }
  }
  state->queue = std::move(still_pending);
  return replies;
}

void clear_lite_interject_state(OrchestratorHostController& controller, std::string_view job_id) {
  std::shared_ptr<PauseGateNotifier> signal;
  {
    auto states = controller.lite_interjects.lock_or_fatal();
    auto found = states->find(std::string(job_id));
    if (found == states->end()) return;
    signal = found->second.signal;
    states->erase(found);
  }
  signal->wake();
}

}  // namespace quorvex::orchestrator::table
