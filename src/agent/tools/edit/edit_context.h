#pragma once
// What a file mutation call works with: how it reaches files (the chat whose bound folders its paths
// resolve in, the window whose first-seen texts its changes record, the hooks that tell the rest of the
// app about a write, where the change event goes and the folders' policies), the checks run on changed
// files and the matcher of quotes with elided base64 payloads.

#include "agent/file_writes/tool_file_io.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/exact_text_edit.h"

namespace quorvex::tools::edit {

struct EditContext : ToolFileAccess {
  EditChecks checks;
  GiantBase64Locator locate_giant_base64;
};

}  // namespace quorvex::tools::edit
