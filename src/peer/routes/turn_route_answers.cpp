#include "peer/routes/turn_route_answers.h"

#include "orchestrator/host/coding_thread_turn.h"
#include "peer/core/turn_receipt.h"

namespace quorvex::peer {

const char* turn_status_text(host_turn::TurnStatus status) {
  switch (status) {
    case host_turn::TurnStatus::Completed:
      return "turn_complete";
    case host_turn::TurnStatus::Failed:
      return "failed";
    case host_turn::TurnStatus::Stopped:
      return "cancelled";
  }
  return "failed";
}

OrderedJson turn_answer_json(const host_turn::TurnOutcome& outcome) {
  OrderedJson answer = OrderedJson::object();
  answer["ok"] = outcome.status == host_turn::TurnStatus::Completed;
  answer["threadId"] = outcome.thread_id;
  answer["turnId"] = outcome.turn_id ? OrderedJson(*outcome.turn_id) : OrderedJson(nullptr);
  answer["status"] = turn_status_text(outcome.status);
  answer["assistantText"] = outcome.assistant_text;
  answer["error"] = outcome.error ? OrderedJson(*outcome.error) : OrderedJson(nullptr);
  return answer;
}

OrderedJson turn_answer_with_receipt_json(const host_turn::TurnOutcome& outcome) {
  OrderedJson answer = turn_answer_json(outcome);
  const orchestrator::CodingTurnOutcome typed = orchestrator::host::coding_turn_outcome(outcome);
  answer["turnReceipt"] = OrderedJson(turn_receipt_json(typed.receipt));
  return answer;
}

}  // namespace quorvex::peer
