#include "orchestrator/lite/lite_intent_call.h"

#include <utility>
#include <vector>

#include "llm/structured_output.h"
#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/lite/lite_wakes.h"
#include "orchestrator/table/lite_mints.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::string_view kIntentSystemText =
    "The user just handed this chat to Roduzazed. Roduzazed will sit in the user's seat and keep working "
    "with the coding agent until handback_trigger is true.\n"
    "\n"
    "Your job is the stop: recover what this chat is actually for, then name the moment we give the "
    "thread back.\n"
    "\n"
    "Always read the conversation as the source of truth, in this order:\n"
    "\n"
    "1. Why did this chat start? What did they want at the first turn?\n"
    "2. What happened after that — decisions, work, dead ends, shifts in aim?\n"
    "3. Did the intent change, or is the original destination still live?\n"
    "4. Is there a current obvious focus and a current obvious deliverable? Describe them.\n"
    "\n"
    "TRIGGER (optional overlay):\n"
    "They may have written something when tagging Roduzazed. If that text is present, it is the current "
    "focus they want attention on — not a replacement for the destination, and not the whole job. \"Keep "
    "going\", \"finish this\", or a short nudge still points at the real goal in the conversation. Do not "
    "treat it as a new product.\n"
    "If the trigger is empty, they only tagged Roduzazed in. There is no extra instruction. Recover "
    "everything from the conversation. Do not invent a briefing they did not give.\n"
    "\n"
    "Do not treat intermediate steps, already-completed work, or the next implementation chunk as the "
    "destination.\n"
    "\n"
    "Every run ends by writing one markdown receipt. Architecture places it at _RoduzazedHandback/ as a "
    "run-stamped file. You do not choose the path. You define what that file must contain so that opening "
    "it is enough to hand the thread back. The receipt is not a diary and not a plan. It is the object "
    "the user can open when Roduzazed is done.\n"
    "\n"
    "outcome_intent: one tight paragraph of the destination — the original aim as it stands now, after "
    "whatever the chat changed.\n"
    "handback_trigger: one sentence. \"Hand back when …\". Must be checkable without asking the human. "
    "\"When the review is thorough\" is not a trigger. \"When the receipt exists and covers X, Y, and Z with "
    "evidence\" is a trigger. Bound it. A proxy will complete too early unless this is smaller than the "
    "wish.\n"
    "receipt_must_contain: concrete coverage for that file. If this is a review, the layers or questions "
    "that have to be answered. If this is a build, what shipped and where it lives. If the chat is still "
    "exploratory, the smallest honest receipt that still matches the destination.\n"
    "\n"
    "If the destination is unbounded, bound it. Do not ask the human. Choose the smallest stop that still "
    "honors why the chat started.";

Result<llm::ParsedStructuredOutput<records::IntentMint>> parse_intent_output(const Json& reply) {
  static const llm::StructuredTextReader<records::IntentMint> read = [](std::string_view text) {
    return records::read_intent_mint_reply(text);
  };
  return llm::parse_structured_output(reply, read);
}

}  // namespace

std::string_view lite_intent_system_text() { return kIntentSystemText; }

runtime::Task<Result<records::IntentMint>> run_lite_intent_stage(LiteCallScope scope, LiteStanding& standing,
                                                                 std::string conversation) {
  const std::string briefing = trimmed(standing.briefing);
  const std::string chat = trimmed(conversation);
  if (briefing.empty() && chat.empty()) co_return Err(std::string(kIntentNeedsInputError));

  std::vector<llm::ProviderChatMessage> messages{llm::new_chat_message("system", kIntentSystemText),
                                                 llm::new_chat_message("user", intent_mint_prompt(briefing, chat))};
  InFlightWake wake =
      open_orchestrator_wake(scope.context, scope.job_id, scope.thread_id, "lite_intent", scope.settings.model, messages);
  Result<llm::StructuredCompletion<records::IntentMint>> answer =
      co_await run_structured_tool_call<records::IntentMint>(scope, messages, kIntentToolName,
                                                             intent_mint_schema(), kIntentTemperature,
                                                             parse_intent_output);
  if (!answer.ok()) {
    WakeClosing failed;
    failed.result = "failed";
    failed.error = answer.error();
    close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(failed));
    co_return Err(answer.error());
  }

  records::IntentMint mint = orchestrator::table::trim_intent_mint(std::move(answer->reply));
  orchestrator::table::fill_intent_outcome(mint, briefing);
  WakeClosing ok;
  ok.result = "ok";
  ok.usage = answer->usage;
  ok.reasoning = answer->reasoning;
  ok.structured_output = lite_intent_json(mint);
  ok.raw_structured_content = answer->raw_text;
  ok.result_summary = mint.outcome_intent;
  close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(ok));

  if (mint.outcome_intent.empty() || mint.handback_trigger.empty() || mint.receipt_must_contain.empty())
    co_return Err(std::string(kIntentNotMintedError));

  orchestrator::table::set_orchestrator_job_briefing(scope.context, scope.job_id, standing.briefing, mint.outcome_intent);
  orchestrator::table::set_orchestrator_job_handback_terms(scope.context, scope.job_id, mint.outcome_intent,
                                              mint.handback_trigger, mint.receipt_must_contain,
                                              standing.receipt_path);
  standing.outcome_intent = mint.outcome_intent;
  standing.handback_trigger = mint.handback_trigger;
  standing.receipt_must_contain = mint.receipt_must_contain;
  llm::add_llm_usage(standing.usage, answer->usage);
  co_return mint;
}

}  // namespace quorvex::orchestrator::lite
