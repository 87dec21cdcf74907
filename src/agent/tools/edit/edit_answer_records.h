#pragma once
// The records the readers after an edit's arm take of its typed answer (the receipt lines, the texts the
// model reads), each as the one its written members read back into: a result the round built and the same
// result read in from JSON give the same records.

#include <vector>

#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/edit_result_texts.h"

namespace quorvex::tools::edit {

// A change as its written entry reads back (wire::FileChangeEntry): its texts as the answer keeps them, the
// byte count and the start line where they fit a signed 64-bit number.
wire::FileChangeEntry change_entry(CompletedChange change);

// The answer's changes as their entries read back, in order.
std::vector<wire::FileChangeEntry> change_entries(const EditAnswer& answer);
// The same, the answer's texts moved into the entries (an answer read of members for one reader).
std::vector<wire::FileChangeEntry> change_entries(EditAnswer&& answer);

// The changes that name files (wire::file_edit_record of each entry), in order.
std::vector<wire::FileEditRecord> file_edit_records(const EditAnswer& answer);

// What the texts of a mutation result read of the answer: whether every change creates, the failures, the
// file checks and the toolchains, as read back.
EditResultTexts edit_result_texts(const EditAnswer& answer);

}  // namespace quorvex::tools::edit
