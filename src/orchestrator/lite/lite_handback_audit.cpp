#include "orchestrator/lite/lite_handback_audit.h"

#include <utility>
#include <vector>

#include "llm/structured_output.h"
#include "orchestrator/lite/handback_tidy.h"
#include "orchestrator/lite/lite_wakes.h"
#include "orchestrator/table/job_baselines.h"
#include "support/text.h"
#include "workspace/file_map.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::string_view kAuditSystemText =
    "You are a cold check before we give the human their chat back. You are not the Roduzazed who drove "
    "this. You did not call done. You are looking at what they are about to be handed.\n"
    "\n"
    "WHAT THEY WILL SEE\n"
    "- The receipt at the architecture path (seated below). That is the object they can open.\n"
    "- Whatever this run actually made on disk (seated below). If nothing changed on disk, the receipt is "
    "the work.\n"
    "\n"
    "STANDING (claimed stop)\n"
    "- outcome_intent: why this chat exists, as minted.\n"
    "- handback_trigger: when we said we would hand back.\n"
    "- receipt_must_contain: what that file was required to cover.\n"
    "\n"
    "Shake this. Be practical.\n"
    "\n"
    "Did we deliver something USEFUL against why they started — not a process completion, not a "
    "thorough-looking walkthrough that does not change what they can do next.\n"
    "Would a sharp human be annoyed we called this done.\n"
    "Is the receipt complete enough to stand alone, or is it a diary, a plan, or a shrug.\n"
    "Can handback_trigger be true on paper while the work is still a miss. If so, it is not true.\n"
    "\n"
    "Do not nitpick. Do not invent a bigger product. Do not ask for another research tour as a way to "
    "keep the seat. Do not rewrite outcome_intent. You do not write code and you do not instruct the "
    "coding agent.\n"
    "\n"
    "verdict:\n"
    "- hand_back — useful, trigger true, receipt complete. We return the thread.\n"
    "- hand_back_with_gaps — useful enough to return, but the human must see the catch. Name the gaps. We "
    "will stamp them on the receipt, then return.\n"
    "- keep_working — not useful yet, or the receipt is hiding a miss. One more move. Put that move in "
    "focus. After that move, they may hand back.\n"
    "- hand_back_blocked — we hit a wall. More work will not fix it from here. Name the wall. We return "
    "the thread as blocked, not as done.";

Result<llm::ParsedStructuredOutput<records::HandbackAudit>> parse_audit_output(const Json& reply) {
  static const llm::StructuredTextReader<records::HandbackAudit> read = [](std::string_view text) {
    return records::read_handback_audit_reply(text);
  };
  return llm::parse_structured_output(reply, read);
}

}  // namespace

std::string_view lite_audit_system_text() { return kAuditSystemText; }

runtime::Task<Result<HandbackOutcome>> run_lite_handback_audit(LiteCallScope scope, LiteStanding& standing,
                                                               std::string delivered_summary) {
  orchestrator::table::set_orchestrator_job_live_actor(scope.context, scope.job_id, std::string("lite_handback"));
  if (scope.context.runtime)
    co_await orchestrator::table::refresh_job_disk_pulse(*scope.context.runtime, scope.context, scope.job_id);

  const std::string receipt = read_handback_receipt(scope.project_folder, standing.receipt_path);
  const orchestrator::table::FileBaselines baselines =
      orchestrator::table::orchestrator_job_baselines(scope.context.controller, scope.job_id, scope.project_folder);
  const std::string on_disk = workspace::render_file_change_lines(scope.project_folder, baselines, kHandbackFolder,
                                                                  kAuditChangedPathLimit);

  std::vector<llm::ProviderChatMessage> messages{
      llm::new_chat_message("system", kAuditSystemText),
      llm::new_chat_message("user", handback_audit_prompt(standing, receipt, on_disk))};
  InFlightWake wake = open_orchestrator_wake(scope.context, scope.job_id, scope.thread_id, "lite_handback",
                                          scope.settings.model, messages);
  Result<llm::StructuredCompletion<records::HandbackAudit>> answer =
      co_await run_structured_tool_call<records::HandbackAudit>(scope, messages, kHandbackToolName,
                                                                handback_audit_schema(), kHandbackTemperature,
                                                                parse_audit_output);
  if (!answer.ok()) {
    WakeClosing failed;
    failed.result = "failed";
    failed.error = answer.error();
    close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(failed));
    co_return Err(answer.error());
  }

  records::HandbackAudit audit = tidy_handback_verdict(std::move(answer->reply));
  WakeClosing ok;
  ok.result = "ok";
  ok.usage = answer->usage;
  ok.reasoning = answer->reasoning;
  ok.structured_output = records::handback_verdict_json(audit);
  ok.raw_structured_content = answer->raw_text;
  ok.result_summary = audit.why;
  close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(ok));

  standing.handback_checked = true;
  co_return decide_handback_outcome(audit, standing, delivered_summary);
}

}  // namespace quorvex::orchestrator::lite
