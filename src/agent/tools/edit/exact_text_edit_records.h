#pragma once
// How the exact-text edit engine's values meet the records engine: an apply failure is written as
// {"code", "message", "path"}, and an edit's `occurrence` member is read as parse_occurrence reads it.
// Kept apart from the engine (exact_text_edit.h), which needs no records.

#include "agent/tools/edit/exact_text_edit.h"
#include "records/description.h"

namespace quorvex::tools::edit {

const records::RecordDescription<ApplyFailure>& describe(records::Tag<ApplyFailure>);

// A field read as the `occurrence` member (it never fails), as parse_occurrence reads it.
records::ReadStatus read_occurrence(records::Deserializer& from, Occurrence& out);

}  // namespace quorvex::tools::edit
