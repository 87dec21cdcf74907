#pragma once
// The stages a wake record names as its actor, in their fixed order: the mise en place passes, the
// preparation, the Roduzazed's own wakes and coding turns, the dispatch-join and quality gates, and
// the Lite job's calls. A wake's actor is one of these.

#include <array>
#include <string_view>

namespace quorvex::orchestrator::table {

inline constexpr std::array<std::string_view, 38> kWakeActors = {
    "recon",
    "world_recon",
    "world_recon_outcome_truth",
    "world_recon_blocking_unknowns",
    "world_recon_world_io",
    "world_recon_design_tropes",
    "polish_invert",
    "visual_surfaces_name",
    "visual_surfaces",
    "stake_impossibility",
    "stake_assumptions",
    "ux_anti_pattern",
    "ux_vision",
    "ux_nouns_verbs",
    "func_bank",
    "noun_extract",
    "verb_extract",
    "noun_classify",
    "verb_classify",
    "funnel_complete",
    "funnel_skipped",
    "mise_en_place_complete",
    "file_list",
    "prep_research",
    "blocking_decide",
    "decided_schema",
    "prep_foundation",
    "roduzazed",
    "coding",
    "dispatch_join",
    "quality_gate_functional",
    "quality_gate_ux",
    "quality_gate_proposals",
    "quality_gate_judge",
    "lite_intent",
    "lite_proxy",
    "lite_handback",
    "lite_interject",
};

constexpr bool is_wake_actor(std::string_view name) {
  for (std::string_view actor : kWakeActors) {
    if (actor == name) return true;
  }
  return false;
}

}  // namespace quorvex::orchestrator::table
