#pragma once
// What the Lite side gives an interjection (the user writing into a chat a Lite job drives): the
// `vantor://roduzazed-lite-interject` event, the exchange stored as one turn of the chat's thread,
// the standing terms rebuilt from the job's table entry, and the schema and user message of the
// call that answers the user.
//
// Event keys: phase ("user" when filed, "reply" when answered), jobId, threadId, turnId, note (the
// user's text), speech (the answer; empty while filed and when the answer failed), now; an answer
// that failed adds `error`.

#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "orchestrator/lite/lite_standing.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr const char* kLiteInterjectEvent = "vantor://roduzazed-lite-interject";
inline constexpr std::string_view kLiteInterjectTurnPrefix = "lite-interject-";

struct LiteInterjectEvent {
  std::string phase;  // "user" or "reply"
  std::string job_id;
  std::string thread_id;
  std::string turn_id;
  std::string note;
  std::string speech;
  bool now = false;
  std::optional<std::string> error;
};
const records::RecordDescription<LiteInterjectEvent>& describe(records::Tag<LiteInterjectEvent>);
Json lite_interject_payload(const LiteInterjectEvent& event);
// To all windows; a failed emit is ignored.
void emit_lite_interject_event(ports::EventSink& events, const LiteInterjectEvent& event);

// How the answer to an interjection ended: none yet, the spoken reply, or the failure of the call.
struct InterjectAnswer {
  std::optional<std::string> reply;  // trimmed; a blank one counts as none
  std::optional<std::string> error;  // the call failed: stored as the turn's failure, never as a reply
};

// The exchange as one turn: the user's message (created at `created_at`), then the reply when there
// is one; completed now when the answer is in (reply or failure), else completedAt null.
Json lite_interject_turn_json(std::string_view turn_id, std::string_view user_text, const InterjectAnswer& answer,
                              std::string_view model, std::string_view created_at, std::string_view now);

// Writes the exchange into the chat's thread in the project's brain store; the same turn id again
// replaces the earlier write. Blocking: run it on the blocking pool.
Status store_lite_interject_exchange(const ports::AppPaths& paths, brain::HistoryStores& stores,
                                     std::string_view project_folder, std::string_view thread_id,
                                     std::string_view turn_id, std::string_view user_text,
                                     const InterjectAnswer& answer, std::string_view model,
                                     std::string_view created_at);

// The job's minted terms, receipt path and briefing from its table entry (all empty for a job the
// table does not know); the existing-project flag from the folder. Blocking (it looks at the folder).
LiteStanding lite_standing_from_job(orchestrator::table::OrchestratorHostController& controller, std::string_view job_id,
                                    std::string_view project_folder);

// The interjection call's reply schema (why, process_change, added_knowledge, address_immediately).
Json interject_mint_schema();

// The STANDING block, the last twelve beats of the thread under RECENT ("(no recent beats yet)"
// without any), and the trimmed interjection under INTERJECT.
std::string interject_prompt(const LiteStanding& standing, const std::optional<Json>& thread, std::string_view text);

}  // namespace quorvex::orchestrator::lite
