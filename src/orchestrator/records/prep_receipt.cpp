#include "orchestrator/records/prep_receipt.h"

#include "records/record_json.h"

namespace quorvex::orchestrator {

using records::RecordDescription;
using records::Tag;

const RecordDescription<FrameworkInstallReceipt>& describe(Tag<FrameworkInstallReceipt>) {
  static const auto description = RecordDescription<FrameworkInstallReceipt>("FrameworkInstallReceipt")
                                      .required("framework", &FrameworkInstallReceipt::framework)
                                      .required("rootPath", &FrameworkInstallReceipt::root_path)
                                      .required("command", &FrameworkInstallReceipt::command)
                                      .required("resultSummary", &FrameworkInstallReceipt::result_summary)
                                      .required("ran", &FrameworkInstallReceipt::ran);
  return description;
}

const RecordDescription<PrepStepReceipt>& describe(Tag<PrepStepReceipt>) {
  static const auto description = RecordDescription<PrepStepReceipt>("PrepStepReceipt")
                                      .required("instruction", &PrepStepReceipt::instruction)
                                      .required("resultSummary", &PrepStepReceipt::result_summary)
                                      .required("ran", &PrepStepReceipt::ran);
  return description;
}

const RecordDescription<PrepReceipt>& describe(Tag<PrepReceipt>) {
  using R = PrepReceipt;
  static const auto description = RecordDescription<R>("PrepReceipt")
                                      .required("currentWorldState", &R::current_world_state)
                                      .defaulted("buildingNewInEmptyRepo", &R::building_new_in_empty_repo)
                                      .defaulted("buildingNewInExistingRepo", &R::building_new_in_existing_repo)
                                      .defaulted("modifyingExisting", &R::modifying_existing)
                                      .defaulted("workspaceHadSourceFiles", &R::workspace_had_source_files)
                                      .defaulted("pathsToRead", &R::paths_to_read)
                                      .omit_when_empty()
                                      .defaulted("searchRepoForStrings", &R::search_repo_for_strings)
                                      .omit_when_empty()
                                      .defaulted("webQueries", &R::web_queries)
                                      .omit_when_empty()
                                      .defaulted("responsibilitiesMap", &R::responsibilities_map)
                                      .omit_when_empty()
                                      .defaulted("polishDirectives", &R::polish_directives)
                                      .omit_when_empty()
                                      .defaulted("mockupVision", &R::mockup_vision)
                                      .omit_when_empty()
                                      .defaulted("visualSurfaces", &R::visual_surfaces)
                                      .omit_when_empty()
                                      .defaulted("reconResearchAnswers", &R::recon_research_answers)
                                      .omit_when_empty()
                                      .defaulted("salienceQuery", &R::salience_query)
                                      .omit_when_empty()
                                      .defaulted("hasUiSurface", &R::has_ui_surface)
                                      .defaulted("mockNeeded", &R::mock_needed)
                                      .defaulted("mockNeededReason", &R::mock_needed_reason)
                                      .omit_when_empty()
                                      .defaulted("minimumInputsOrData", &R::minimum_inputs_or_data)
                                      .omit_when_empty()
                                      .defaulted("schemaPaths", &R::schema_paths)
                                      .omit_when_empty()
                                      .optional("frameworkInstall", &R::framework_install)
                                      .omit_when_absent()
                                      .optional("research", &R::research)
                                      .omit_when_absent();
  return description;
}

Result<std::string> write_prep_receipt_json(const PrepReceipt& receipt) {
  return records::write_json_text(receipt, TextForm::kPretty);
}

Result<PrepReceipt> read_prep_receipt_json(std::string_view text) { return records::read_from_text<PrepReceipt>(text); }

}  // namespace quorvex::orchestrator
