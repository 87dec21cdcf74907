// The turn's CURRENT VERSIONS value and the host_turn_context notification that tells the window
// the turn has begun.
#include "agent/loop/opening/turn_opening.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "records/current_versions_deposit.h"

namespace quorvex::host_turn {
namespace {

// What the notice adds to the turn's head: the new message and the turn's identifiers.
struct TurnContextNoticeFields {
  std::string text;
  std::uint32_t wake_index = 1;
  std::string session_id;
  std::string turn_id;
  std::string assistant_live_id;
  std::optional<std::string> workspace_root;
  std::optional<Json> images;
  std::optional<std::string> model_content;
  std::optional<bool> via_roduzazed;
};

const records::RecordDescription<TurnContextNoticeFields>& describe(records::Tag<TurnContextNoticeFields>) {
  using R = TurnContextNoticeFields;
  static const auto description = records::RecordDescription<R>("TurnContextNoticeFields")
                                      .required("text", &R::text)
                                      .required("wakeIndex", &R::wake_index)
                                      .required("sessionId", &R::session_id)
                                      .required("turnId", &R::turn_id)
                                      .required("assistantLiveId", &R::assistant_live_id)
                                      .optional("workspaceRoot", &R::workspace_root)
                                      .omit_when_absent()
                                      .optional("images", &R::images)
                                      .omit_when_absent()
                                      .optional("modelContent", &R::model_content)
                                      .omit_when_absent()
                                      .optional("viaRoduzazed", &R::via_roduzazed)
                                      .omit_when_absent();
  return description;
}

}  // namespace

void announce_turn_context(HostTurnServices& services, HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  if (driven_by_orchestrator(args)) {
    state.run.current_versions = args.launch.current_versions_deposit
                                     ? *args.launch.current_versions_deposit
                                     : records::CurrentVersionsDeposit();
  }
  TurnContextNoticeFields fields;
  fields.text = args.launch.text;
  fields.session_id = state.session_id;
  fields.turn_id = state.turn_id;
  fields.assistant_live_id = state.assistant_live_id;
  if (args.folder && !trim_white_space(*args.folder).empty()) fields.workspace_root = *args.folder;
  fields.images = args.launch.images;
  if (args.launch.model_content && !trim_white_space(*args.launch.model_content).empty())
    fields.model_content = trimmed(*args.launch.model_content);
  if (args.launch.policy.origin == records::TurnOrigin::kOrchestrator) fields.via_roduzazed = true;
  Json payload = host_turn_context(state);
  payload.update(records::to_json_value(fields));
  state.context_payload = payload;
  feed::emit_host_turn_event(services.emit, "host_turn_context", std::move(payload), args.launch.llm);
}

}  // namespace quorvex::host_turn
