#pragma once
// The body of a designer job: one task that alternates Designer wakes with Coder turns until the
// Designer signs off or the fight ends otherwise. A Coder turn is an ordinary host chat turn of the
// job's chat, awaited in place, whose message is the Coder's mandate and the Designer's latest
// challenge; the next wake sees the Coder's work through the chat's stored conversation. Between
// rounds the design system grows from the stances the Designer proposes; at sign-off it is written
// to design-system.md. Every exit settles the job through finish_designer_job.

#include <string>

#include "orchestrator/designer/designer_job.h"
#include "orchestrator/designer/designer_wake.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::designer {

// The design text after a verdict: a non-blank stance is merged in (merge_design_stance); then,
// while the text is still blank, a non-blank sign-off summary becomes it under the heading.
std::string grow_design_text(const std::string& design_text, const DesignerVerdict& verdict);

runtime::Task<void> run_designer_fight(DesignerJob job);

}  // namespace quorvex::orchestrator::designer
