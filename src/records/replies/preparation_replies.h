#pragma once
// Replies of the preparation (mise-en-place) side calls: outcome truth, design tropes, mockup vision
// and visual surfaces. The readers neither trim nor drop anything; what an empty list or text means
// is the preparation's concern.

#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// `roduzazed_mise_world_recon_outcome_truth`; every field defaulted.
struct WorldReconTruth {
  std::vector<std::string> what_should_be_true;
  bool has_ui_surface = false;
  std::string walk_away_with;
  std::string must_do;
  std::string can_stop_them;
};
const RecordDescription<WorldReconTruth>& describe(Tag<WorldReconTruth>);

// One trope to avoid.
struct DesignTropeEntry {
  std::string trope;
  std::string why_bad;
};
const RecordDescription<DesignTropeEntry>& describe(Tag<DesignTropeEntry>);

// `roduzazed_mise_world_recon_design_tropes`.
struct Keeper4Out {
  std::vector<DesignTropeEntry> design_tropes_to_avoid;
};
const RecordDescription<Keeper4Out>& describe(Tag<Keeper4Out>);

// `roduzazed_mise_mockup_vision`.
struct ProseOut {
  std::string body;
};
const RecordDescription<ProseOut>& describe(Tag<ProseOut>);

// One visual surface; `responsibilities` is also read under `role`, and written only when not empty.
struct VisualSurfaceName {
  std::string name;
  std::string responsibilities;
};
const RecordDescription<VisualSurfaceName>& describe(Tag<VisualSurfaceName>);

// `roduzazed_mise_visual_surfaces_name`.
struct VisualSurfacesNameOut {
  std::vector<VisualSurfaceName> surfaces;
};
const RecordDescription<VisualSurfacesNameOut>& describe(Tag<VisualSurfacesNameOut>);

// From a JSON value.
Result<WorldReconTruth> read_keeper1_out(const Json& value);
Result<Keeper4Out> read_keeper4_out(const Json& value);
Result<DesignTropeEntry> read_design_trope_entry(const Json& value);
Result<ProseOut> read_prose_out(const Json& value);
Result<VisualSurfacesNameOut> read_visual_surfaces_name_out(const Json& value);
Result<VisualSurfaceName> read_visual_surface_name(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<WorldReconTruth> read_keeper1_out_reply(std::string_view candidate);
Result<Keeper4Out> read_keeper4_out_reply(std::string_view candidate);
Result<ProseOut> read_prose_out_reply(std::string_view candidate);
Result<VisualSurfacesNameOut> read_visual_surfaces_name_out_reply(std::string_view candidate);

// From one reading of the reply text that the structured reply reader hands on: the
// whole text is the record (only white space may follow); errors end " at line L column C".
Result<WorldReconTruth> read_outcome_truth_record(std::string_view text);
Result<Keeper4Out> read_design_tropes_record(std::string_view text);

// {"surfaces": [{"name", "responsibilities"}, ...]} as an in-memory value, in list order.
Json visual_surfaces_name_out_json(const VisualSurfacesNameOut& reply);

}  // namespace quorvex::records
