#include "records/replies/preparation_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records {

const RecordDescription<WorldReconTruth>& describe(Tag<WorldReconTruth>) {
  static const auto description = RecordDescription<WorldReconTruth>("Keeper1Out")
                                      .defaulted("whatShouldBeTrue", &WorldReconTruth::what_should_be_true)
                                      .defaulted("hasUiSurface", &WorldReconTruth::has_ui_surface)
                                      .defaulted("walkAwayWith", &WorldReconTruth::walk_away_with)
                                      .defaulted("mustDo", &WorldReconTruth::must_do)
                                      .defaulted("canStopThem", &WorldReconTruth::can_stop_them);
  return description;
}

const RecordDescription<DesignTropeEntry>& describe(Tag<DesignTropeEntry>) {
  static const auto description = RecordDescription<DesignTropeEntry>("DesignTropeEntry")
                                      .required("trope", &DesignTropeEntry::trope)
                                      .defaulted("whyBad", &DesignTropeEntry::why_bad);
  return description;
}

const RecordDescription<Keeper4Out>& describe(Tag<Keeper4Out>) {
  static const auto description =
      RecordDescription<Keeper4Out>("Keeper4Out").defaulted("designTropesToAvoid", &Keeper4Out::design_tropes_to_avoid);
  return description;
}

const RecordDescription<ProseOut>& describe(Tag<ProseOut>) {
  static const auto description = RecordDescription<ProseOut>("ProseOut").required("body", &ProseOut::body);
  return description;
}

const RecordDescription<VisualSurfaceName>& describe(Tag<VisualSurfaceName>) {
  static const auto description = RecordDescription<VisualSurfaceName>("VisualSurfaceName")
                                      .required("name", &VisualSurfaceName::name)
                                      .defaulted({"responsibilities", {"role"}}, &VisualSurfaceName::responsibilities)
                                      .omit_when_empty();
  return description;
}

const RecordDescription<VisualSurfacesNameOut>& describe(Tag<VisualSurfacesNameOut>) {
  static const auto description = RecordDescription<VisualSurfacesNameOut>("VisualSurfacesNameOut")
                                      .defaulted("surfaces", &VisualSurfacesNameOut::surfaces);
  return description;
}

Result<WorldReconTruth> read_keeper1_out(const Json& value) { return read_from_value<WorldReconTruth>(value); }
Result<Keeper4Out> read_keeper4_out(const Json& value) { return read_from_value<Keeper4Out>(value); }
Result<DesignTropeEntry> read_design_trope_entry(const Json& value) { return read_from_value<DesignTropeEntry>(value); }
Result<ProseOut> read_prose_out(const Json& value) { return read_from_value<ProseOut>(value); }
Result<VisualSurfacesNameOut> read_visual_surfaces_name_out(const Json& value) {
  return read_from_value<VisualSurfacesNameOut>(value);
}
Result<VisualSurfaceName> read_visual_surface_name(const Json& value) {
  return read_from_value<VisualSurfaceName>(value);
}

Result<WorldReconTruth> read_outcome_truth_record(std::string_view text) { return read_from_text<WorldReconTruth>(text); }
Result<Keeper4Out> read_design_tropes_record(std::string_view text) { return read_from_text<Keeper4Out>(text); }

Result<WorldReconTruth> read_keeper1_out_reply(std::string_view candidate) {
  return read_structured_reply<WorldReconTruth>(candidate);
}
Result<Keeper4Out> read_keeper4_out_reply(std::string_view candidate) {
  return read_structured_reply<Keeper4Out>(candidate);
}
Result<ProseOut> read_prose_out_reply(std::string_view candidate) { return read_structured_reply<ProseOut>(candidate); }
Result<VisualSurfacesNameOut> read_visual_surfaces_name_out_reply(std::string_view candidate) {
  return read_structured_reply<VisualSurfacesNameOut>(candidate);
}

Json visual_surfaces_name_out_json(const VisualSurfacesNameOut& reply) { return to_json_value(reply); }

}  // namespace quorvex::records
