#include "orchestrator/designer/designer_wake.h"

#include <functional>
#include <optional>
#include <utility>

#include "llm/context_slot_messages.h"
#include "llm/provider_retry.h"
#include "llm/request_body.h"
#include "llm/stream_chat.h"
#include "orchestrator/designer/designer_texts.h"
#include "orchestrator/designer/designer_transcript.h"
#include "orchestrator/lite/lite_wakes.h"
#include "support/text.h"

namespace quorvex::orchestrator::designer {
namespace {

llm::ProviderChatMessage cached_seat(std::string_view text, std::uint8_t slot) {
  llm::ProviderChatMessage message = llm::new_chat_message("system", text);
  message.cache_ephemeral = true;
  message.context_slot = slot;
  return message;
}

// The arguments as an object; text that is not a JSON object reads as an empty one.
Json arguments_object(const std::string& text) {
  Result<Json> parsed = parse_json(text);
  if (!parsed.ok() || !parsed->is_object()) return Json::object();
  return std::move(parsed).value();
}

std::string string_argument(const Json& arguments, const char* key) {
  auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

// The chat's conversation for the Designer, read afresh each wake; a thread that cannot be loaded
// gives none.
runtime::Task<std::string> read_transcript(const DesignerJob& job) {
  const host::OrchestratorHostServices& services = *job.services;
  if (!services.stores) co_return std::string();
  auto read = [&paths = services.paths, stores = services.stores, folder = job.project_folder,
               chat = job.chat_id]() -> std::string {
    Result<Json> thread = lite::load_stored_chat_thread(paths, *stores, folder, chat);
    if (!thread.ok()) return {};
    return designer_transcript(*thread);
  };
  co_return co_await services.runtime.run_blocking(std::move(read));
}

llm::StreamChatRequest stream_request(const DesignerJob& job, const Json& body) {
  const host::OrchestratorHostServices& services = *job.services;
  const std::optional<std::string_view> base_url =
      job.settings.base_url ? std::optional<std::string_view>(*job.settings.base_url) : std::nullopt;
  llm::StreamChatRequest request;
  request.body = body;
  request.api_key = trimmed(job.settings.api_key);
  request.referer = job.settings.referer;
  request.title = job.settings.title;
  request.thread_id = trimmed(job.chat_id);
  request.cancel = job.cancel;
  request.endpoint = llm::optional_chat_completions_url(base_url);
  request.model = job.settings.model;
  // The provider client and stream limits of the application's own turns.
  const host_turn::HostTurnServices& turn = services.turn_services;
  request.transfers = turn.tools.provider.transfers;
  request.openrouter_url = turn.tools.provider.openrouter_url;
  if (request.referer.empty()) request.referer = turn.tools.provider.referer;
  if (turn.stream_stall_limit) {
    request.start_timeout = *turn.stream_stall_limit;
    request.idle_timeout = *turn.stream_stall_limit;
  }
  if (turn.reply_size_limit) request.limits.max_reply_bytes = *turn.reply_size_limit;
  if (turn.reply_time_limit) request.reply_time_limit = *turn.reply_time_limit;
  return request;
}

runtime::Task<Result<llm::StreamedCompletion>> stream_attempt(const DesignerJob& job, const Json& body) {
  llm::StreamChatRequest request = stream_request(job, body);
  co_return co_await llm::openrouter_stream_chat(std::move(request));
}

// Three attempts at most, 0.75 s apart; none after a stop or a final provider error.
runtime::Task<Result<llm::StreamedCompletion>> run_attempts(const DesignerJob& job, const Json& body) {
  std::function<runtime::Task<Result<llm::StreamedCompletion>>(int)> attempt = [&job, &body](int) {
    return stream_attempt(job, body);
  };
  co_return co_await llm::run_provider_attempts<llm::StreamedCompletion>(job.cancel, llm::ProviderRetryPolicy{},
                                                                         std::move(attempt));
}

}  // namespace

std::vector<llm::ProviderChatMessage> build_designer_messages(bool first_wake, std::string_view brief,
                                                              std::string_view last_challenge,
                                                              std::string_view design_text,
                                                              std::string_view transcript) {
  std::vector<llm::ProviderChatMessage> messages;
  messages.push_back(llm::new_chat_message("system", kDesignerMandate));
  if (!is_blank(design_text)) messages.push_back(cached_seat(design_text, llm::kPinnedSectionsSlot));
  if (!is_blank(transcript)) messages.push_back(cached_seat(transcript, llm::kPreviousTurnsSlot));
  messages.push_back(llm::new_chat_message("user", designer_user_message(first_wake, brief, last_challenge)));
  return messages;
}

DesignerVerdict read_designer_verdict(std::span<const llm::ProviderToolCall> calls) {
  DesignerVerdict verdict;
  for (const llm::ProviderToolCall& call : calls) {
    const std::string name = trimmed(call.function.name);
    if (name == kSignOffTool) {
      verdict.summary = string_argument(arguments_object(call.function.arguments), "summary");
      verdict.signed_off = true;
    } else if (name == kChallengeTool) {
      const Json arguments = arguments_object(call.function.arguments);
      verdict.challenge = string_argument(arguments, "must_change");
      verdict.stance = string_argument(arguments, "proposed_stance");
    }
  }
  return verdict;
}

runtime::Task<Result<DesignerVerdict>> run_designer_wake(const DesignerJob& job, DesignerWakeTurn turn) {
  const host::OrchestratorHostServices& services = *job.services;
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  const std::string transcript = co_await read_transcript(job);
  std::vector<llm::ProviderChatMessage> messages =
      build_designer_messages(turn.first_wake, job.brief, turn.last_challenge, turn.design_text, transcript);
  const std::vector<Json> tools = build_designer_tools();

  const std::optional<std::string_view> base_url =
      job.settings.base_url ? std::optional<std::string_view>(*job.settings.base_url) : std::nullopt;
  const llm::ProviderSettings provider = llm::resolve_roduzazed_provider(job.settings);
  const Json body = llm::build_agent_chat_request_body(job.settings.model, messages, tools, kDesignerTemperature,
                                                       designer_tool_choice(), provider.provider_preferences,
                                                       trimmed(job.chat_id), llm::uses_house_endpoint(base_url));

  lite::InFlightWake wake =
      lite::open_orchestrator_wake(context, job.job_id, job.chat_id, kDesignerWakeActor, job.settings.model, messages);
  Result<llm::StreamedCompletion> reply = co_await run_attempts(job, body);

  lite::WakeClosing closing;
  if (!reply.ok()) {
    const std::string error = reply.error();
    closing.result = error == llm::kStoppedError ? "cancelled" : "failed";
    closing.error = error;
    lite::close_orchestrator_wake(context, std::move(wake), job.job_id, job.chat_id, messages, std::move(closing));
    co_return Err(error);
  }
  DesignerVerdict verdict = read_designer_verdict(reply->tool_calls);
  closing.usage = reply->usage;
  closing.reasoning = reply->reasoning;
  for (const llm::ProviderToolCall& call : reply->tool_calls) closing.tool_calls.push_back(llm::tool_call_json(call));
  closing.result = "ok";
  closing.result_summary = verdict.summary;
  lite::close_orchestrator_wake(context, std::move(wake), job.job_id, job.chat_id, messages, std::move(closing));
  co_return verdict;
}

}  // namespace quorvex::orchestrator::designer
