#pragma once
// The texts the model reads of a file edit's result: its header and its notes (the edits that failed to
// apply, the file checks and the host toolchains). Each reads one result, as its record here or as its
// object; a member that is missing or of another JSON type counts as absent, and none of them fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"
#include "records/description.h"

namespace quorvex::tools {

// An edit that failed to apply, as a mutation result lists it: each text trimmed.
struct ApplyFailureText {
  std::string message;
  std::string code;
  std::string path;
};
const records::RecordDescription<ApplyFailureText>& describe(records::Tag<ApplyFailureText>);

// What the texts of a mutation result read of it.
struct EditResultTexts {
  // Every item of a non-empty "completedChanges" is an object whose "kind" is exactly "create".
  bool every_change_creates = false;
  std::vector<ApplyFailureText> apply_failures;        // "applyFailures": its objects
  std::vector<StoredFileCheck> file_checks;    // "architectureFileChecks": its objects
  std::vector<StoredToolchain> toolchains;     // "architectureToolchains": its objects
};
const records::RecordDescription<EditResultTexts>& describe(records::Tag<EditResultTexts>);

// "create" when every change creates; else "edit".
std::string edit_change_kind(const EditResultTexts& result);

// The apply failures (one line each: the message, or the code and path joined by " | "), the file
// checks and the host toolchains of a mutation result, the non-empty parts joined by a blank line.
std::string render_edit_extras(const EditResultTexts& result);

// "Created Successfully. Full file represented below." (kind "create") or "Edited Successfully. Full
// file represented below.", a blank line, the trimmed file text and, when there are any, the trimmed
// extras; the trimmed extras alone when the file text is blank.
std::string edit_result_header(std::string_view file_text, std::string_view change_kind,
                               std::string_view extras);

}  // namespace quorvex::tools
