#include "agent/tools/edit/exact_text_edit_records.h"

#include "records/codec.h"
#include "support/json.h"

namespace quorvex::tools::edit {

const records::RecordDescription<ApplyFailure>& describe(records::Tag<ApplyFailure>) {
  static const auto description = records::RecordDescription<ApplyFailure>("ApplyFailure")
                                      .required("code", &ApplyFailure::code)
                                      .required("path", &ApplyFailure::path)
                                      .required("message", &ApplyFailure::message);
  return description;
}

records::ReadStatus read_occurrence(records::Deserializer& from, Occurrence& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = parse_occurrence(&value);
  return {};
}

}  // namespace quorvex::tools::edit
