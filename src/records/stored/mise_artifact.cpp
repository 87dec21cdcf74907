#include "records/stored/mise_artifact.h"

#include "records/record_json.h"

namespace quorvex::records::stored {
namespace {

const RecordDescription<FunnelSkipped>& funnel_skipped_fields() {
  static const auto description = RecordDescription<FunnelSkipped>("FunnelSkipped")
                                      .as_variant_of("Funnel", "Skipped")
                                      .required("reason", &FunnelSkipped::reason);
  return description;
}

const RecordDescription<FunnelRan>& funnel_ran_fields() {
  static const auto description = RecordDescription<FunnelRan>("FunnelRan")
                                      .as_variant_of("Funnel", "Ran")
                                      .required("classification", &FunnelRan::classification)
                                      .required("mutation_list", &FunnelRan::mutation_list);
  return description;
}

}  // namespace

const RecordDescription<WorldRecon>& describe(Tag<WorldRecon>) {
  static const auto description =
      RecordDescription<WorldRecon>("WorldRecon")
          .required("buildingNewInEmptyRepo", &WorldRecon::building_new_in_empty_repo)
          .required("buildingNewInExistingRepo", &WorldRecon::building_new_in_existing_repo)
          .required("modifyingExisting", &WorldRecon::modifying_existing)
          .required("framework", &WorldRecon::framework)
          .required("frameworkRootPath", &WorldRecon::framework_root_path)
          .required("pathsToRead", &WorldRecon::paths_to_read)
          .required("searchRepoForStrings", &WorldRecon::search_repo_for_strings)
          .required("webQueries", &WorldRecon::web_queries)
          .required("whatShouldBeTrue", &WorldRecon::what_should_be_true)
          .required("hasUiSurface", &WorldRecon::has_ui_surface)
          .required("walkAwayWith", &WorldRecon::walk_away_with)
          .required("mustDo", &WorldRecon::must_do)
          .required("canStopThem", &WorldRecon::can_stop_them)
          .required("designTropes", &WorldRecon::design_tropes)
          .required("blockingQuestions", &WorldRecon::blocking_questions)
          .required("mockNeeded", &WorldRecon::mock_needed)
          .required("mockNeededReason", &WorldRecon::mock_needed_reason)
          .required("minimumInputsOrData", &WorldRecon::minimum_inputs_or_data)
          .required("minimumExternalSystems", &WorldRecon::minimum_external_systems)
          .required("codebaseUnderstandingQueries", &WorldRecon::codebase_understanding_queries);
  return description;
}

const RecordDescription<StakeAssumption>& describe(Tag<StakeAssumption>) {
  static const auto description = RecordDescription<StakeAssumption>("StakeAssumption")
                                      .required("statement", &StakeAssumption::statement)
                                      .required("ifFalse", &StakeAssumption::if_false);
  return description;
}

const RecordDescription<StakeRegister>& describe(Tag<StakeRegister>) {
  static const auto description = RecordDescription<StakeRegister>("StakeRegister")
                                      .required("impossibilities", &StakeRegister::impossibilities)
                                      .required("assumptions", &StakeRegister::assumptions);
  return description;
}

const EnumDescription<SecondBank>& describe(Tag<SecondBank>) {
  static const EnumDescription<SecondBank> description(
      "SecondBank", {{SecondBank::kOff, "off"}, {SecondBank::kUx, "ux"}, {SecondBank::kFunctional, "functional"}});
  return description;
}

const RecordDescription<Groundwork>& describe(Tag<Groundwork>) {
  static const auto description =
      RecordDescription<Groundwork>("Groundwork")
          .required("pathsToRead", &Groundwork::paths_to_read)
          .required("searchRepoForStrings", &Groundwork::search_repo_for_strings)
          .required("webQueries", &Groundwork::web_queries)
          .required("codebaseUnderstandingQueries", &Groundwork::codebase_understanding_queries)
          .required("resultSummary", &Groundwork::result_summary)
          .required("ran", &Groundwork::ran);
  return description;
}

const RecordDescription<PolishDirective>& describe(Tag<PolishDirective>) {
  static const auto description = RecordDescription<PolishDirective>("PolishDirective")
                                      .required("avoid", &PolishDirective::avoid)
                                      .required("instead", &PolishDirective::instead);
  return description;
}

const RecordDescription<PolishInvert>& describe(Tag<PolishInvert>) {
  static const auto description =
      RecordDescription<PolishInvert>("PolishInvert").required("directives", &PolishInvert::directives);
  return description;
}

const RecordDescription<FunctionalFrame>& describe(Tag<FunctionalFrame>) {
  static const auto description = RecordDescription<FunctionalFrame>("FunctionalFrame")
                                      .required("worstVersion", &FunctionalFrame::worst_version)
                                      .required("cleanOutcome", &FunctionalFrame::clean_outcome)
                                      .required("constraints", &FunctionalFrame::constraints);
  return description;
}

const RecordDescription<NounClassification>& describe(Tag<NounClassification>) {
  static const auto description = RecordDescription<NounClassification>("NounClassification")
                                      .required("noun", &NounClassification::noun)
                                      .required("nounType", &NounClassification::noun_type);
  return description;
}

const RecordDescription<VerbClassification>& describe(Tag<VerbClassification>) {
  static const auto description = RecordDescription<VerbClassification>("VerbClassification")
                                      .required("verb", &VerbClassification::verb)
                                      .required("verbType", &VerbClassification::verb_type);
  return description;
}

const RecordDescription<FunnelClassification>& describe(Tag<FunnelClassification>) {
  static const auto description =
      RecordDescription<FunnelClassification>("FunnelClassification")
          .required("nouns", &FunnelClassification::nouns)
          .required("verbs", &FunnelClassification::verbs)
          .required("nounClassifications", &FunnelClassification::noun_classifications)
          .required("verbClassifications", &FunnelClassification::verb_classifications);
  return description;
}

const TaggedEnumDescription<Funnel>& describe(Tag<Funnel>) {
  static const auto description = TaggedEnumDescription<Funnel>("Funnel", "status")
                                      .variant("skipped", funnel_skipped_fields())
                                      .variant("ran", funnel_ran_fields());
  return description;
}

const RecordDescription<BuildUnit>& describe(Tag<BuildUnit>) {
  static const auto description = RecordDescription<BuildUnit>("BuildUnit")
                                      .required("name", &BuildUnit::name)
                                      .required("export", &BuildUnit::export_name);
  return description;
}

const RecordDescription<FileList>& describe(Tag<FileList>) {
  static const auto description = RecordDescription<FileList>("FileList").required("files", &FileList::files);
  return description;
}

const RecordDescription<MiseArtifact>& describe(Tag<MiseArtifact>) {
  static const auto description = RecordDescription<MiseArtifact>("MiseArtifact")
                                      .required("runId", &MiseArtifact::run_id)
                                      .required("rawTask", &MiseArtifact::raw_task)
                                      .required("notes", &MiseArtifact::notes)
                                      .required("worldRecon", &MiseArtifact::world_recon)
                                      .required("stake", &MiseArtifact::stake)
                                      .required("secondBank", &MiseArtifact::second_bank)
                                      .optional("groundwork", &MiseArtifact::groundwork)
                                      .omit_when_absent()
                                      .optional("blockingDecide", &MiseArtifact::blocking_decide)
                                      .omit_when_absent()
                                      .optional("decidedSchemas", &MiseArtifact::decided_schemas)
                                      .omit_when_absent()
                                      .optional("polishInvert", &MiseArtifact::polish_invert)
                                      .omit_when_absent()
                                      .optional("mockupVision", &MiseArtifact::mockup_vision)
                                      .omit_when_absent()
                                      .optional("visualSurfaces", &MiseArtifact::visual_surfaces)
                                      .omit_when_absent()
                                      .optional("functional", &MiseArtifact::functional)
                                      .omit_when_absent()
                                      .optional("funnel", &MiseArtifact::funnel)
                                      .omit_when_absent()
                                      .optional("fileList", &MiseArtifact::file_list)
                                      .omit_when_absent();
  return description;
}

Result<std::string> write_mise_artifact(const MiseArtifact& artifact) {
  Result<std::string> text = write_json_text(artifact, TextForm::kPretty);
  if (!text.ok()) return Err("roduzazed_mise artifact serialize: " + text.error());
  return text;
}

Json keeper1_out_json(const WorldReconTruth& reply) { return to_json_value(reply); }
Json keeper4_out_json(const Keeper4Out& reply) { return to_json_value(reply); }
Json design_trope_entry_json(const DesignTropeEntry& entry) { return to_json_value(entry); }

}  // namespace quorvex::records::stored
