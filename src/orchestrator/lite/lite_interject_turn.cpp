#include "orchestrator/lite/lite_interject_turn.h"

#include <optional>
#include <utility>
#include <vector>

#include "llm/structured_output.h"
#include "orchestrator/lite/lite_interjection.h"
#include "orchestrator/lite/lite_job.h"
#include "orchestrator/lite/lite_side_calls.h"
#include "orchestrator/lite/lite_wakes.h"
#include "orchestrator/table/lite_interjections.h"
#include "orchestrator/table/lite_mints.h"
#include "records/record_json.h"
#include "records/replies/roduzazed_replies.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::string_view kInterjectSystemText =
    "The user just interjected while you were driving this chat.\n"
    "\n"
    "They are talking to you. Answer them.\n"
    "\n"
    "why: what they are reacting to — the beat, the choice, the miss.\n"
    "process_change: what about the current process has to change. Empty if they only added a fact.\n"
    "added_knowledge: what is now true that was not. Empty if they only redirected the process.\n"
    "address_immediately: what you will act on next. Direct. One breath.";

Result<llm::ParsedStructuredOutput<records::InterjectMint>> parse_interject_output(const Json& reply) {
  static const llm::StructuredTextReader<records::InterjectMint> read = [](std::string_view text) {
    return records::read_interject_mint_reply(text);
  };
  return llm::parse_structured_output(reply, read);
}

// The spoken reply, or the failure of the call (its wake closed either way).
runtime::Task<Result<std::string>> ask_for_reply(const LiteInterjectRun& run) {
  const host::OrchestratorHostServices& services = *run.services;
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  auto prepare = [&services, job_id = run.job_id, folder = run.project_folder, thread = run.thread_id,
                  note = run.note] {
    LiteStanding standing = lite_standing_from_job(*services.controller, job_id, folder);
    std::optional<Json> loaded;
    if (services.stores) {
      if (Result<Json> stored = load_stored_chat_thread(services.paths, *services.stores, folder, thread);
          stored.ok()) {
        loaded = std::move(stored).value();
      }
    }
    return interject_prompt(standing, loaded, note);
  };
  std::string prompt = co_await services.runtime.run_blocking(std::move(prepare));
  std::vector<llm::ProviderChatMessage> messages{llm::new_chat_message("system", std::string(kInterjectSystemText)),
                                                 llm::new_chat_message("user", std::move(prompt))};

  LiteCallScope scope{context, run.job_id, run.thread_id, run.project_folder, run.settings,
                      runtime::CancellationToken(), lite_provider_access(services)};
  InFlightWake wake =
      open_orchestrator_wake(context, run.job_id, run.thread_id, "lite_interject", run.settings.model, messages);
  Json schema = interject_mint_schema();
  llm::StructuredOutputParser<records::InterjectMint> parse = parse_interject_output;
  Result<llm::StructuredCompletion<records::InterjectMint>> answer = co_await run_structured_tool_call<records::InterjectMint>(
      scope, messages, kInterjectToolName, std::move(schema), kInterjectTemperature, std::move(parse));
  WakeClosing closing;
  std::string reply;
  if (answer.ok()) {
    const records::InterjectMint mint = orchestrator::table::trim_interject_mint(std::move(answer->reply));
    reply = orchestrator::table::interject_note_text(mint);
    closing.usage = answer->usage;
    closing.reasoning = answer->reasoning;
    closing.structured_output = records::to_json_value(mint);
    closing.raw_structured_content = answer->raw_text;
  }
  std::optional<std::string> failure;
  if (!answer.ok()) {
    failure = answer.error();
  } else if (is_blank(reply)) {
    failure = std::string(kEmptyInterjectReply);
  }
  if (failure) {
    closing.result = "failed";
    closing.error = failure;
  } else {
    closing.result = "ok";
    closing.result_summary = reply;
  }
  close_orchestrator_wake(context, std::move(wake), run.job_id, run.thread_id, messages, std::move(closing));
  if (failure) co_return Err(*failure);
  co_return trimmed(reply);
}

}  // namespace

std::string_view lite_interject_system_text() { return kInterjectSystemText; }

std::string lite_interject_guidance(std::string_view text) {
  std::string guidance = "[USER]\n";
  guidance += trim_white_space(text);
  guidance += "\n\n";
  guidance += kInterjectGuidanceTail;
  return guidance;
}

runtime::Task<void> lite_interject_turn(LiteInterjectRun run) {
  const host::OrchestratorHostServices& services = *run.services;
  Result<std::string> replied = co_await ask_for_reply(run);

  InterjectAnswer answer;
  if (replied.ok()) {
    answer.reply = *replied;
  } else {
    answer.error = replied.error();
  }
  if (services.stores) {
    auto store = [&services, &run, &answer] {
      return store_lite_interject_exchange(services.paths, *services.stores, run.project_folder, run.thread_id,
                                           run.turn_id, run.note, answer, run.settings.model, run.created_at);
    };
    (void)co_await services.runtime.run_blocking(std::move(store));
  }

  LiteInterjectEvent event{"reply", run.job_id, run.thread_id, run.turn_id, run.note,
                           answer.reply.value_or(std::string()), run.now, answer.error};
  emit_lite_interject_event(services.windows.events, event);
  // The user's own words still steer the job when the answer failed.
  const std::string guidance = lite_interject_guidance(replied.ok() ? *replied : run.note);
  orchestrator::table::settle_lite_interjection(*services.controller, run.job_id, run.turn_id, guidance);
}

}  // namespace quorvex::orchestrator::lite
