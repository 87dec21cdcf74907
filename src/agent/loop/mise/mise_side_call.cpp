#include "agent/loop/mise/mise_side_call.h"

#include <memory>
#include <utility>

#include "agent/loop/mise/mise_feed.h"
#include "agent/loop/mise/mise_prompt.h"
#include "agent/loop/mise/mise_reply.h"
#include "agent/loop/mise/mise_trace.h"
#include "agent/loop/mise/mise_workspace_view.h"
#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"
#include "llm/stream_chat.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "support/time.h"
#include "agent/turn/llm_settings_ready.h"
#include "agent/turn/stream_relays.h"

namespace quorvex::host_turn {
namespace {

constexpr double kMiseTemperature = 0.2;

std::string last_assistant_text(const std::vector<llm::ProviderChatMessage>& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->role != "assistant") continue;
    if (std::string text = trimmed(it->content); !text.empty()) return text;
  }
  return {};
}

std::shared_ptr<turn::MiseStreamRelay> proof_relay(const MiseSideCallInput& input) {
  auto relay = std::make_shared<turn::MiseStreamRelay>();
  relay->session_id = input.session_id;
  relay->turn_id = input.world.turn_id;
  relay->thread_id = input.world.thread_id;
  relay->policy = input.policy;
  if (!trim_white_space(input.window_label).empty()) relay->window_label = input.window_label;
  relay->llm = input.llm;
  relay->emit = mise_event_emitter(input.host);
  relay->runtime = &input.host.runtime;
  return relay;
}

llm::StreamChatRequest mise_request(const MiseSideCallInput& input, const MiseCallRecord& call,
                                    const runtime::CancellationToken& cancel,
                                    std::shared_ptr<turn::MiseStreamRelay> relay) {
  const turn::TurnWorld& world = input.world;
  const bool house = llm::uses_house_endpoint(world.endpoint);
  std::vector<Json> tools;
  tools.push_back(records::to_json_value(call.tool));
  llm::StreamChatRequest request;
  request.body = llm::build_agent_chat_request_body(world.model, call.messages, tools, kMiseTemperature,
                                                    records::to_json_value(build_mise_tool_choice()),
                                                    world.open_router_provider, "", house);
  request.api_key = world.api_key;
  request.referer = input.host.provider.referer;
  request.thread_id = world.thread_id;
  request.cancel = cancel;
  request.endpoint = llm::optional_chat_completions_url(world.endpoint);
  request.openrouter_url = input.host.provider.openrouter_url;
  request.transfers = input.host.provider.transfers;
  request.model = world.model;
  request.sink = turn::mise_stream_sink(std::move(relay));
  if (input.stall_limit) {
    request.start_timeout = *input.stall_limit;
    request.idle_timeout = *input.stall_limit;
  }
  return request;
}

}  // namespace

bool is_first_exchange(const turn::TurnWorld& world) {
  return trim_white_space(world.previous_answer_text).empty() && !world.previous_turn_failed;
}

runtime::Task<MiseSideCallResult> run_mise_side_call(MiseSideCallInput input) {
  const turn::TurnWorld& world = input.world;
  if (!turn::world_llm_ready(world)) co_return MiseSideCallResult(std::string(kMiseNoRunnableProvider));
  if (input.cancel.is_cancelled()) co_return MiseSideCallResult(std::string(kMiseCancelled));
  const std::string user_text = trimmed(input.user_content);
  if (character_count(user_text) < kMiseMinimumMessageChars) co_return MiseSideCallResult(MiseSkipped{});

  auto read_view = [&host = input.host, thread_id = world.thread_id, user_text,
                    assistant = last_assistant_text(world.messages)] {
    return read_mise_workspace_view(host, thread_id, user_text, assistant);
  };
  const MiseWorkspaceView view = co_await input.host.runtime.run_blocking(std::move(read_view));
  if (input.cancel.is_cancelled()) co_return MiseSideCallResult(std::string(kMiseCancelled));

  const bool file_tree = view.has_source_files;
  MiseCallRecord call;
  call.model = world.model;
  call.messages = build_mise_prompt_messages(world.messages, view, user_text, file_tree);
  call.tool = build_mise_tool(file_tree);
  call.started_at = now_rfc3339();

  // The request runs under a token of its own, so that its end never reaches the turn's.
  const runtime::CancellationToken request_cancel = input.cancel.child();
  llm::StreamChatRequest request = mise_request(input, call, request_cancel, proof_relay(input));
  Result<llm::StreamedCompletion> reply = co_await llm::openrouter_stream_chat(std::move(request));
  if (input.cancel.is_cancelled()) co_return MiseSideCallResult(std::string(kMiseCancelled));
  if (!reply.ok()) {
    const std::string& error = reply.error();
    if (error == "stopped") co_return MiseSideCallResult(std::string(kMiseCancelled));
    const bool silent = error.starts_with(llm::kProviderStartTimeoutPrefix);
    co_return MiseSideCallResult(MiseFailed{build_mise_trace_failed(call, silent ? kMiseProofOfLifeTimeout : error)});
  }
  Result<MiseArgumentsRead> read = parse_mise_tool_arguments(reply->tool_calls);
  if (!read.ok()) co_return MiseSideCallResult(MiseFailed{build_mise_trace_failed(call, read.error())});
  MiseOutcome outcome;
  outcome.answer = mise_answer_of(read->arguments, file_tree);
  outcome.usage = reply->usage;
  outcome.trace = build_mise_trace_finished(call, read->text, reply->usage);
  co_return MiseSideCallResult(std::move(outcome));
}

}  // namespace quorvex::host_turn
