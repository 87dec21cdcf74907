#pragma once
// The start of a designer job from a chat message "@designer <brief>": the preconditions checked,
// the job registered (mode "design") and bound to the chat and its window, entered as live,
// announced, and its fight spawned as a task of its own; the start answers at once. Only a job whose
// fight runs stays registered: a start that fails after registering takes the registration back.
// A failed start (once the chat is known) is also announced as a failed `vantor://designer-finished`.

#include <memory>
#include <string>

#include "agent/launch/turn_launch.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::designer {

struct DesignerStartCall {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string window_label;
  start::TurnLaunch plan;  // the checked turn of the message; its text is the brief
};

// The started-turn answer with turnReceipt.designerJobId, or the refusal (designer_texts.h, the LLM
// settings' check, the live-job registration's text).
Result<OrderedJson> start_designer_job(DesignerStartCall call);

}  // namespace quorvex::orchestrator::designer
