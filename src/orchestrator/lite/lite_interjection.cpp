#include "orchestrator/lite/lite_interjection.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "brain/turn_upsert.h"
#include "orchestrator/lite/lite_prompts.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"
#include "workspace/visible_files_check.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::size_t kRecentBeats = 12;

Json interject_marker() { return Json{{"liteInterject", true}}; }

}  // namespace

const records::RecordDescription<LiteInterjectEvent>& describe(records::Tag<LiteInterjectEvent>) {
  using R = LiteInterjectEvent;
  static const auto description = records::RecordDescription<R>("LiteInterjectEvent")
                                      .required("phase", &R::phase)
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("turnId", &R::turn_id)
                                      .required("note", &R::note)
                                      .required("speech", &R::speech)
                                      .required("now", &R::now)
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

Json lite_interject_payload(const LiteInterjectEvent& event) { return records::to_json_value(event); }

void emit_lite_interject_event(ports::EventSink& events, const LiteInterjectEvent& event) {
  (void)events.emit(kLiteInterjectEvent, lite_interject_payload(event));
}

Json lite_interject_turn_json(std::string_view turn_id, std::string_view user_text, const InterjectAnswer& answer,
                              std::string_view model, std::string_view created_at, std::string_view now) {
  const std::string id(turn_id);
  Json raw_events = Json::array();
  raw_events.push_back(Json{{"id", id + ":user"},
                            {"type", "message"},
                            {"role", "user"},
                            {"content", std::string(user_text)},
                            {"createdAt", std::string(created_at)},
                            {"metadata", interject_marker()}});
  Json metadata = interject_marker();
  Json completed_at = nullptr;
  const bool replied = answer.reply && !is_blank(*answer.reply);
  if (replied) {
    completed_at = std::string(now);
    raw_events.push_back(Json{{"id", id + ":interject"},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"content", trimmed(*answer.reply)},
                              {"createdAt", std::string(now)},
                              {"metadata",
                               {{"liteInterject", true},
                                {"actor", "roduzazed"},
                                {"humanProxy", true},
                                {"viaRoduzazed", true},
                                {"feedLane", "durable"},
                                {"streaming", false},
                                {"pending", false},
                                {"model", std::string(model)},
                                {"turnCompletedAt", std::string(now)}}}});
  } else if (answer.error) {
    completed_at = std::string(now);
    metadata["status"] = "failed";
    metadata["error"] = *answer.error;
  }
  return Json{{"id", id},
              {"metadata", std::move(metadata)},
              {"userMessage",
               {{"id", id + ":user"},
                {"content", std::string(user_text)},
                {"metadata", interject_marker()},
                {"createdAt", std::string(created_at)}}},
              {"startedAt", std::string(created_at)},
              {"completedAt", std::move(completed_at)},
              {"model", std::string(model)},
              {"toolCount", 0},
              {"tokenUsage", {{"prompt", 0}, {"completion", 0}, {"total", 0}, {"cached", 0}}},
              {"rawEvents", std::move(raw_events)},
              {"modelCallTraces", Json::array()}};
}

Status store_lite_interject_exchange(const ports::AppPaths& paths, brain::HistoryStores& stores,
                                     std::string_view project_folder, std::string_view thread_id,
                                     std::string_view turn_id, std::string_view user_text,
                                     const InterjectAnswer& answer, std::string_view model,
                                     std::string_view created_at) {
  Result<std::filesystem::path> folder =
      paths::workspace_brain_dir(paths, std::filesystem::path(std::string(project_folder)));
  if (!folder.ok()) return Err(folder.error());
  Result<std::shared_ptr<brain::HistoryStore>> store = stores.open(*folder / std::string(paths::kBrainFileName));
  if (!store.ok()) return Err(store.error());
  const Json turn = lite_interject_turn_json(turn_id, user_text, answer, model, created_at, now_rfc3339());
  return brain::upsert_brain_turn(**store, thread_id, turn);
}

LiteStanding lite_standing_from_job(orchestrator::table::OrchestratorHostController& controller, std::string_view job_id,
                                    std::string_view project_folder) {
  LiteStanding standing;
  if (std::optional<orchestrator::table::OrchestratorJobEntry> job = orchestrator::table::orchestrator_job_record(controller, job_id)) {
    standing.outcome_intent = job->outcome_intent;
    standing.handback_trigger = job->handback_trigger;
    standing.receipt_must_contain = job->receipt_must_contain;
    standing.receipt_path = job->receipt_path;
    standing.briefing = job->briefing;
  }
  standing.existing_project =
      workspace::has_visible_files_in_folder(std::filesystem::path(std::string(project_folder)));
  return standing;
}

Json interject_mint_schema() {
  return Json{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", {"why", "process_change", "added_knowledge", "address_immediately"}},
      {"properties",
       {{"why", {{"type", "string"}, {"description", "Why the user said this — what they are reacting to."}}},
        {"process_change",
         {{"type", "string"}, {"description", "What about the current process needs to change. Empty if none."}}},
        {"added_knowledge",
         {{"type", "string"}, {"description", "What is now true that changes the work. Empty if none."}}},
        {"address_immediately",
         {{"type", "string"},
          {"minLength", 1},
          {"description", "What to address immediately. Spoken to the user."}}}}}};
}

std::string interject_prompt(const LiteStanding& standing, const std::optional<Json>& thread, std::string_view text) {
  std::string prompt = lite_standing_block(standing);
  prompt += "\n\n━━━ RECENT ━━━\n\n";
  std::vector<LiteThreadBeat> beats;
  if (thread) beats = lite_thread_beats(*thread);
  if (beats.empty()) {
    prompt += "(no recent beats yet)";
  } else {
    const std::size_t first = beats.size() > kRecentBeats ? beats.size() - kRecentBeats : 0;
    for (std::size_t i = first; i < beats.size(); ++i) {
      if (i > first) prompt += "\n\n";
      prompt += beats[i].label;
      prompt += '\n';
      prompt += beats[i].text;
    }
  }
  prompt += "\n\n━━━ INTERJECT ━━━\n\n[USER]\n";
  prompt += trim_white_space(text);
  return prompt;
}

}  // namespace quorvex::orchestrator::lite
