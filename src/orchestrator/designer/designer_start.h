#pragma once
// The start of a designer job from a chat message "@designer <brief>": the preconditions checked,
// the job registered (mode "design") and bound to the chat and its window, entered as live,
// announced, and its fight spawned as a task of its own; the start answers at once. Only a job whose
// fight runs stays registered: a start that fails after registering takes the registration back.
// A failed start (once the chat is known) is also announced as a failed `vantor://designer-finished`.

#include <memory>
#include <string>
#include <vector>

#include "agent/core/round/written_paths.h"
#include "agent/launch/turn_launch.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "records/description.h"
#include "support/result.h"

namespace quorvex::orchestrator::designer {

struct DesignerStartCall {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string window_label;
  start::TurnLaunch plan;  // the checked turn of the message; its text is the brief
};

// The receipt of a message that started a designer job: no changes yet, and the job's id.
struct DesignerTurnReceipt {
  std::vector<tools::WrittenPath> mutation_receipts;
  std::string designer_job_id;
};
const records::RecordDescription<DesignerTurnReceipt>& describe(records::Tag<DesignerTurnReceipt>);

// The answer of a designer start: a started turn's answer (start::StartedTurnAnswer) whose receipt names
// the job, written (records::write_json_text) with its keys in this order.
struct DesignerStartedAnswer {
  bool ok = true;
  std::string status = "started";
  std::string thread_id;
  std::string turn_id;
  std::string assistant_text;
  DesignerTurnReceipt turn_receipt;
};
const records::RecordDescription<DesignerStartedAnswer>& describe(records::Tag<DesignerStartedAnswer>);

// The started answer with the job's id, or the refusal (designer_texts.h, the LLM settings' check, the
// live-job registration's text).
Result<DesignerStartedAnswer> start_designer_job(DesignerStartCall call);

}  // namespace quorvex::orchestrator::designer
