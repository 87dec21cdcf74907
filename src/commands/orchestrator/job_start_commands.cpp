#include "commands/orchestrator/job_start_commands.h"

#include <memory>
#include <optional>
#include <utility>

#include "commands/core/respond.h"
#include "commands/core/roduzazed_host_of.h"
#include "llm/provider_settings.h"
#include "orchestrator/jobs/job_start.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

std::optional<std::string> label_of(const shell::InvokeCall& call) {
  if (is_blank(call.window_label)) return std::nullopt;
  return trimmed(call.window_label);
}

void answer(shell::InvokeCall& call, const Result<orchestrator::table::OrchestratorStartedAnswer>& started) {
  if (!started.ok()) {
    call.responder.reject_message(started.error());
    return;
  }
  Result<std::string> text = records::write_json_text(started.value());  // the keys in field order
  if (!text.ok()) {
    call.responder.reject_message(text.error());
    return;
  }
  respond_command_result(call, Result<JsonText>(JsonText{std::move(text).value()}));
}

}  // namespace

runtime::Task<void> roduzazed_start(shell::InvokeCall call, records::stored::StartRoduzazedRequest request) {
  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) {
    call.responder.reject_message(settings.error());
    co_return;
  }
  orchestrator::jobs::StartJobCall start{roduzazed_host_services(*call.app), label_of(call), std::move(request),
                                         std::move(settings).value()};
  answer(call, co_await orchestrator::jobs::start_orchestrator_job(std::move(start)));
}

runtime::Task<void> roduzazed_resume_job(shell::InvokeCall call, records::stored::ResumeRoduzazedJobRequest request) {
  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) {
    call.responder.reject_message(settings.error());
    co_return;
  }
  orchestrator::jobs::ResumeJobCall resume{roduzazed_host_services(*call.app), label_of(call), std::move(request),
                                           std::move(settings).value()};
  answer(call, co_await orchestrator::jobs::resume_orchestrator_job(std::move(resume)));
}

}  // namespace quorvex::commands
