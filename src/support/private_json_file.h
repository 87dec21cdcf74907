#pragma once
// A JSON document that only the user may read (keys, credentials): a file of mode 0600 in a folder
// of mode 0700, both enforced on every write. Its text is never quoted back: a file that does not
// parse reads as null, since a parse error would carry part of the file.
// Both operations block on the file.

#include <filesystem>

#include "support/json.h"
#include "support/private_files.h"
#include "support/result.h"

namespace quorvex {

// The document in `file`; null when the file is missing or does not parse; the read error else.
Result<Json> read_private_json(const std::filesystem::path& file);

// Writes `document` two-space indented, atomically, with mode 0600 (also given to a file that was
// there before, written by hand). The folder must exist (ensure_private_folder, support/private_files.h). The reason alone
// on failure, for the caller to name what it was writing.
Status write_private_json(const std::filesystem::path& file, const Json& document);

}  // namespace quorvex
