#pragma once
// The events of a designer job, to every window: its start, and its end (also the end of a start
// that failed, with no job id, no folder and no rounds).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::orchestrator::designer {

inline constexpr const char* kDesignerStartedEvent = "vantor://designer-started";
inline constexpr const char* kDesignerFinishedEvent = "vantor://designer-finished";

// The payload of the start: the briefing is the outcome the job is after too.
struct DesignerStarted {
  records::Word<"codingDesignerStarted"> kind;
  records::Word<"design"> job_kind;
  std::string job_id;
  std::string thread_id;
  std::string briefing;
  std::string outcome_intent;
  std::string project_folder;
};
const records::RecordDescription<DesignerStarted>& describe(records::Tag<DesignerStarted>);

// {kind "codingDesignerStarted", jobKind "design", jobId, threadId, briefing, outcomeIntent, projectFolder}.
Json designer_started_payload(std::string_view job_id, std::string_view chat_id, std::string_view brief,
                              std::string_view project_folder);

struct DesignerFinished {
  std::optional<std::string> job_id;  // none: the start failed
  std::string status;                 // "done", "blocked", "failed" or "cancelled"
  std::string summary;
  std::string chat_id;
  std::optional<std::string> project_folder;
  std::uint32_t rounds = 0;
  std::string design_system_md;
  records::Word<"codingDesignerFinished"> kind;
  records::Word<"design"> job_kind;
};
const records::RecordDescription<DesignerFinished>& describe(records::Tag<DesignerFinished>);

// {kind "codingDesignerFinished", jobKind "design", jobId, status, summary, threadId, projectFolder,
// rounds, designSystemMd}; the absent ones null.
Json designer_finished_payload(const DesignerFinished& finished);

}  // namespace quorvex::orchestrator::designer
