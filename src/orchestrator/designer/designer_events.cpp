#include "orchestrator/designer/designer_events.h"

#include "records/record_json.h"

namespace quorvex::orchestrator::designer {

const records::RecordDescription<DesignerStarted>& describe(records::Tag<DesignerStarted>) {
  using R = DesignerStarted;
  static const auto description = records::RecordDescription<R>("DesignerStarted")
                                      .required("kind", &R::kind)
                                      .required("jobKind", &R::job_kind)
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("briefing", &R::briefing)
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .required("projectFolder", &R::project_folder);
  return description;
}

const records::RecordDescription<DesignerFinished>& describe(records::Tag<DesignerFinished>) {
  using R = DesignerFinished;
  static const auto description = records::RecordDescription<R>("DesignerFinished")
                                      .required("kind", &R::kind)
                                      .required("jobKind", &R::job_kind)
                                      .optional("jobId", &R::job_id)
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .required("threadId", &R::chat_id)
                                      .optional("projectFolder", &R::project_folder)
                                      .required("rounds", &R::rounds)
                                      .required("designSystemMd", &R::design_system_md);
  return description;
}

Json designer_started_payload(std::string_view job_id, std::string_view chat_id, std::string_view brief,
                              std::string_view project_folder) {
  return records::to_json_value(DesignerStarted{{},
                                                {},
                                                std::string(job_id),
                                                std::string(chat_id),
                                                std::string(brief),
                                                std::string(brief),
                                                std::string(project_folder)});
}

Json designer_finished_payload(const DesignerFinished& finished) { return records::to_json_value(finished); }

}  // namespace quorvex::orchestrator::designer
