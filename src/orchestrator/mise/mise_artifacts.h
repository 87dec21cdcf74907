#pragma once
// What a job's preparation leaves on disk: its record (`miseenplace.json`), the human-readable
// outcome intent (`outcome_intent.md`) and, when the funnel ran, its mutation list
// (`mutation_list.json`), in the folder <artifacts root>/roduzazed_mise/<job id>. Each file is
// written whole, replacing an older one; the first failing step ends the writing, so the files of
// the earlier steps stay and the later ones are not written. When every file is written, a closing
// wake record ("mise_en_place_complete") names the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orchestrator/mise/mise_call.h"
#include "records/stored/mise_artifact.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kMiseArtifactFolder = "roduzazed_mise";
inline constexpr std::string_view kMiseArtifactFile = "miseenplace.json";
inline constexpr std::string_view kMutationListFile = "mutation_list.json";
inline constexpr std::string_view kOutcomeIntentFile = "outcome_intent.md";
inline constexpr std::string_view kMiseCompleteActor = "mise_en_place_complete";

// The record a run writes: the job id as run id, the task and notes as given, the sealed world, an
// empty stake register, the second bank off, and the polish inversion, mockup vision, visual
// surfaces (when any is named) and funnel the preparation record holds.
records::stored::MiseArtifact build_mise_en_place_record(std::string_view job_id, std::string_view raw_task,
                                                         std::string_view notes,
                                                         const records::stored::MisePrepRecord& record);

// The markdown of `outcome_intent.md`.
std::string render_outcome_intent_md(const records::stored::MiseArtifact& record);

// <root>/roduzazed_mise/<job id>.
std::filesystem::path mise_artifact_folder(const std::filesystem::path& artifacts_root, std::string_view job_id);

// Writes the files on the runtime's blocking pool and files the closing record through the
// context's sink; the folder, or the failing step's text ("roduzazed_mise artifact mkdir: ...",
// "... artifact serialize: ", "... artifact write: ", "... mutation_list serialize: ",
// "... mutation_list write: ", "... outcome_intent write: ").
runtime::Task<Result<std::filesystem::path>> write_mise_artifacts(runtime::Runtime& runtime,
                                                                  std::filesystem::path artifacts_root,
                                                                  records::stored::MiseArtifact record,
                                                                  MiseCallContext context);

}  // namespace quorvex::orchestrator::mise
