#include "records/current_versions_deposit.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<SealedBlock>& describe(Tag<SealedBlock>) {
  using R = SealedBlock;
  static const auto description = RecordDescription<R>("SealedBlock")
                                      .required("id", &R::id)
                                      .required("path", &R::path)
                                      .required("content", &R::content)
                                      .required("completeFile", &R::complete_file)
                                      .optional("start", &R::start)
                                      .omit_when_absent()
                                      .optional("end", &R::end)
                                      .omit_when_absent()
                                      .optional("totalLines", &R::total_lines)
                                      .omit_when_absent()
                                      .defaulted("contentFingerprint", &R::content_fingerprint)
                                      .omit_when_empty();
  return description;
}

}  // namespace quorvex::records
