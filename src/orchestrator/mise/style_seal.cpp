#include "orchestrator/mise/style_seal.h"

#include <utility>
#include <vector>

#include "orchestrator/mise/world_recon.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {


constexpr std::string_view kMockNeeded = "A new product with a user-facing surface: its first open is described first.";
constexpr std::string_view kExistingLook = "The workspace already has sources: their surfaces set the look.";
constexpr std::string_view kNoSurface = "No user-facing surface.";

void add_labelled(std::vector<std::string>& lines, std::string_view label, std::string_view text) {
  if (!is_blank(text)) lines.push_back(std::string(label) + " " + trimmed(text));
}

}  // namespace

std::string build_seal_text(std::string_view trimmed_raw_task, const records::stored::WorldRecon& world) {
  std::vector<std::string> lines = {"SEALED INTENT:", std::string(trimmed_raw_task)};
  add_labelled(lines, "WALK AWAY WITH:", world.walk_away_with);
  add_labelled(lines, "MUST DO:", world.must_do);
  add_labelled(lines, "CAN STOP THEM:", world.can_stop_them);
  const std::vector<std::string> truths = collect_nonempty_trimmed(world.what_should_be_true);
  if (!truths.empty()) {
    lines.push_back("WHAT MUST BE TRUE:");
    for (const std::string& truth : truths) lines.push_back("- " + truth);
  }
  std::vector<std::string> tropes;
  for (const records::DesignTropeEntry& entry : world.design_tropes) {
    if (is_blank(entry.trope)) continue;
    std::string line = "- " + trimmed(entry.trope);
    if (!is_blank(entry.why_bad)) line += " \u2014 " + trimmed(entry.why_bad);
    tropes.push_back(std::move(line));
  }
  if (!tropes.empty()) {
    lines.push_back("TROPES TO AVOID:");
    lines.insert(lines.end(), tropes.begin(), tropes.end());
  }
  return join_texts(lines, "\n");
}

records::stored::SealedStyleWorld build_sealed_world(std::string seal_text, const records::stored::WorldRecon& world,
                                            std::string map_text, bool has_existing_sources) {
  records::stored::SealedStyleWorld sealed;
  sealed.world = world;
  sealed.world.building_new_in_empty_repo = !has_existing_sources;
  sealed.world.building_new_in_existing_repo = false;
  sealed.world.modifying_existing = has_existing_sources;
  sealed.world.mock_needed = world.has_ui_surface && !has_existing_sources;
  sealed.world.mock_needed_reason =
      std::string(!world.has_ui_surface ? kNoSurface : has_existing_sources ? kExistingLook : kMockNeeded);
  sealed.seal_text = std::move(seal_text);
  sealed.map_text = std::move(map_text);
  return sealed;
}

runtime::Task<Result<records::stored::SealedStyleWorld>> seal_style_world(records::stored::MisePrepRecord& record, std::string raw_task,
                                                                 std::string vision_text,
                                                                 std::string workspace_map_text,
                                                                 bool has_existing_sources,
                                                                 std::optional<MapRebuild> rebuild,
                                                                 runtime::CancellationToken cancel) {
  if (record.sealed_world) co_return *record.sealed_world;
  if (!record.keeper1) co_return Err(std::string(kSealNeedsKeeper1));
  const records::stored::WorldRecon world = merge_world_recon(*record.keeper1, record.keeper4);
  std::string seal_text = build_seal_text(trimmed(raw_task), world);
  if (!is_blank(vision_text)) seal_text += "\n" + trimmed(vision_text);

  std::string map_text = trimmed(workspace_map_text);
  if (has_existing_sources && rebuild && *rebuild) {
    MapRebuild call = std::move(*rebuild);
    Result<std::string> rebuilt = co_await call(seal_text, cancel);
    if (rebuilt.ok() && !is_blank(*rebuilt)) map_text = trimmed(*rebuilt);
  }
  records::stored::SealedStyleWorld sealed =
      build_sealed_world(std::move(seal_text), world, std::move(map_text), has_existing_sources);
  record.sealed_world = sealed;
  co_return sealed;
}

records::stored::Funnel funnel_disabled_reason() { return records::stored::FunnelSkipped{std::string(kFunnelDisabledReason)}; }

records::stored::Funnel note_funnel(records::stored::MisePrepRecord& record) {
  if (!record.funnel) record.funnel = funnel_disabled_reason();
  return *record.funnel;
}

}  // namespace quorvex::orchestrator::mise
