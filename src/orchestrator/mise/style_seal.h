#pragma once
// The style world a prepared job is held to, sealed once per preparation record: a text built from
// the raw task and the world reconnaissance, extended by the mockup vision and the visual surfaces,
// sealed together with the job's workspace map (rebuilt for the seal when the workspace already has
// sources). Beside it, the funnel note: the funnel stage does not run, and the note says why.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/stored/mise_artifact.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kSealNeedsKeeper1 = "seal_style_world requires Keeper 1";
inline constexpr std::string_view kFunnelDisabledReason =
    "funnel disabled \u2014 sealed intent (first-open mockup) is the handoff; Roduzazed owns decomposition";

// The project folder's workspace map rebuilt for a text; a blank map or an error leaves the seal on
// the map it was given.
using MapRebuild = std::function<runtime::Task<Result<std::string>>(std::string text, runtime::CancellationToken)>;

// The seal text: the task, then what the user walks away with, must do and can be stopped by, what
// must be true and the tropes to avoid, each only when given.
std::string build_seal_text(std::string_view trimmed_raw_task, const records::stored::WorldRecon& world);

// The sealed world: the world record with what the workspace says of the job (a new product in an
// empty folder, or a change to existing sources; a mockup needed only for a new product with a
// user-facing surface), with the seal text and the map text.
records::stored::SealedStyleWorld build_sealed_world(std::string seal_text, const records::stored::WorldRecon& world,
                                                     std::string map_text, bool has_existing_sources);

// The sealed world of the record, sealed now when the record holds none (and then stored in it).
// The rebuild runs only for a first seal of a workspace with sources; it is dropped otherwise.
runtime::Task<Result<records::stored::SealedStyleWorld>> seal_style_world(
    records::stored::MisePrepRecord& record, std::string raw_task, std::string vision_text,
    std::string workspace_map_text, bool has_existing_sources, std::optional<MapRebuild> rebuild,
    runtime::CancellationToken cancel);

// The skipped funnel with kFunnelDisabledReason.
records::stored::Funnel funnel_disabled_reason();
// The record's funnel; a first call stores the skipped funnel in it.
records::stored::Funnel note_funnel(records::stored::MisePrepRecord& record);

}  // namespace quorvex::orchestrator::mise
