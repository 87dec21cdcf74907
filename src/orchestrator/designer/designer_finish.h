#pragma once
// The end of a designer job: the live actor cleared, the job settled in the controller (a job that
// is already cancelled keeps that), its task handle taken out, its window binding removed, and,
// when the controller accepted the end, `vantor://designer-finished` announced.

#include <cstdint>
#include <string>

#include "orchestrator/designer/designer_job.h"

namespace quorvex::orchestrator::designer {

struct DesignerOutcome {
  std::string status;
  std::string summary;
  std::uint32_t rounds = 0;
  std::string design_text;
};

// Whether the controller accepted the end (and the event went out).
bool finish_designer_job(const DesignerJob& job, const DesignerOutcome& outcome);

}  // namespace quorvex::orchestrator::designer
