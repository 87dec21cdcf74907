#pragma once
// The answer to one interjection into a running Lite job, run as a task of its own beside the job:
// one structured call (a "lite_interject" wake) reads what the user said against the job's standing
// and the chat's recent beats, the exchange is stored in the chat's thread, the windows hear the
// "reply" phase, and the job gets the guidance "[USER]\n<reply>\n\nPrioritize incorporating this
// guidance into the remainder of the task.". A call that fails is stored and announced as a
// failure; the job then gets the user's own words as guidance.

#include <memory>
#include <string>
#include <string_view>

#include "llm/provider_settings.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kInterjectToolName = "roduzazed_lite_interject";
inline constexpr double kInterjectTemperature = 0.2;
inline constexpr std::string_view kEmptyInterjectReply = "Empty interject reply.";
inline constexpr std::string_view kInterjectGuidanceTail =
    "Prioritize incorporating this guidance into the remainder of the task.";

// The call's system message.
std::string_view lite_interject_system_text();

// "[USER]\n" + the trimmed text + "\n\n" + kInterjectGuidanceTail.
std::string lite_interject_guidance(std::string_view text);

struct LiteInterjectRun {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string job_id;
  std::string project_folder;
  std::string thread_id;
  std::string turn_id;
  std::string note;  // the user's text as typed
  std::string created_at;
  bool now = false;
  llm::RoduzazedLlmSettings settings;
};

// Runs to its end: nothing stops it and nothing is answered.
runtime::Task<void> lite_interject_turn(LiteInterjectRun run);

}  // namespace quorvex::orchestrator::lite
