#include "orchestrator/designer/designer_events.h"

namespace quorvex::orchestrator::designer {
namespace {

constexpr const char* kDesignJobKind = "design";

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json designer_started_payload(std::string_view job_id, std::string_view chat_id, std::string_view brief,
                              std::string_view project_folder) {
  return Json{{"kind", "codingDesignerStarted"},
              {"jobKind", kDesignJobKind},
              {"jobId", std::string(job_id)},
              {"threadId", std::string(chat_id)},
              {"briefing", std::string(brief)},
              {"outcomeIntent", std::string(brief)},
              {"projectFolder", std::string(project_folder)}};
}

Json designer_finished_payload(const DesignerFinished& finished) {
  return Json{{"kind", "codingDesignerFinished"},
              {"jobKind", kDesignJobKind},
              {"jobId", text_or_null(finished.job_id)},
              {"status", finished.status},
              {"summary", finished.summary},
              {"threadId", finished.chat_id},
              {"projectFolder", text_or_null(finished.project_folder)},
              {"rounds", finished.rounds},
              {"designSystemMd", finished.design_system_md}};
}

}  // namespace quorvex::orchestrator::designer
