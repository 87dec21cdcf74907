#include "agent/tools/edit/edit_result_records.h"

#include "agent/tools/edit/exact_text_edit_records.h"

namespace quorvex::tools::edit {
namespace {

// The checks' members of a record that carries them.
template <class R>
void describe_checks(records::RecordDescription<R>& description) {
  description.optional("architectureFileChecks", &R::file_checks)
      .omit_when_absent()
      .optional("architectureToolchains", &R::toolchains)
      .omit_when_absent();
}

}  // namespace

const records::RecordDescription<EditChangeRecord>& describe(records::Tag<EditChangeRecord>) {
  using R = EditChangeRecord;
  static const auto description = records::RecordDescription<R>("EditChangeRecord")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("editable_block_id", &R::editable_block_id)
                                      .required("complete_file", &R::complete_file)
                                      .required("old_content", &R::old_content)
                                      .required("new_content", &R::new_content)
                                      .required("content_bytes", &R::content_bytes)
                                      .required("bytes_written", &R::bytes_written)
                                      .optional("start_line", &R::start_line)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<EditToolResultBody>& describe(records::Tag<EditToolResultBody>) {
  using R = EditToolResultBody;
  static const auto description = [] {
    auto made = records::RecordDescription<R>("EditToolResultBody")
                    .required("completedChanges", &R::completed_changes)
                    .optional("applyFailures", &R::apply_failures)
                    .omit_when_absent()
                    .defaulted("inspectPaths", &R::inspect_paths)
                    .omit_when_empty()
                    .optional("error", &R::error)
                    .omit_when_absent()
                    .defaulted("previous_file_reads_no_longer_needed", &R::previous_reads)
                    .omit_when_empty()
                    .defaulted("stopped", &R::stopped)
                    .omit_when_empty();
    describe_checks(made);
    return made;
  }();
  return description;
}

const records::RecordDescription<EditReceiptObservation>& describe(records::Tag<EditReceiptObservation>) {
  using R = EditReceiptObservation;
  static const auto description = [] {
    auto made = records::RecordDescription<R>("EditReceiptObservation")
                    .optional("kind", &R::kind)
                    .omit_when_absent()
                    .optional("completed_changes", &R::completed_changes)
                    .omit_when_absent()
                    .optional("apply_failures", &R::apply_failures)
                    .omit_when_absent()
                    .optional("summary", &R::summary)
                    .omit_when_absent();
    describe_checks(made);
    made.optional("mutationFlight", &R::flight)
        .omit_when_absent()
        .optional("createCount", &R::create_count)
        .omit_when_absent()
        .optional("editCount", &R::edit_count)
        .omit_when_absent();
    return made;
  }();
  return description;
}

}  // namespace quorvex::tools::edit
