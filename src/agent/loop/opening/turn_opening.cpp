#include "agent/loop/opening/turn_opening.h"

#include "support/text.h"
#include "support/time.h"
#include "support/uuid.h"
#include "agent/turn/turn_world_mint.h"

namespace quorvex::host_turn {

void open_turn_record(HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  const start::TurnLaunch& launch = args.launch;
  state.turn_id = !trim_white_space(launch.turn_id).empty() ? trimmed(launch.turn_id) : turn::mint_turn_id();
  state.assistant_live_id = turn::mint_assistant_live_id(launch.assistant_live_id, state.turn_id, 1);
  state.session_id = "coding_" + new_uuid_v4();

  turn::TurnSnapshotState& record = state.run.record;
  record.turn_id = state.turn_id;
  record.thread_id = args.launch.thread_id;
  record.user_text = args.launch.text;
  record.started_at = now_rfc3339();
  record.model = args.launch.llm && args.launch.llm->model ? *args.launch.llm->model : std::string();
  record.workspace_root = args.folder;
  record.model_content = args.launch.model_content;
  record.images = args.launch.images;
  record.queued_send_key = args.launch.queued_send_key;
  record.origin = args.launch.policy.origin;
  llm::add_llm_usage(record.usage, args.launch.prior_usage);
}

runtime::Task<OpeningEnd> open_turn(HostTurnServices& services, HostTurnState& state) {
  open_turn_record(state);
  co_await title_thread(services, state);
  if (is_stopped(state)) co_return OpeningEnd::EarlyStop;
  announce_turn_context(services, state);
  co_await transcribe_turn_images(services, state);
  co_return co_await open_conversation(services, state);
}

}  // namespace quorvex::host_turn
