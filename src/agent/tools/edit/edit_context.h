#pragma once
// What a file mutation call works with: the chat whose bound folders its paths resolve in, the
// window whose first-seen texts its changes record, the hooks that tell the rest of the app about
// a write (tree generation, index, edit attribution), where the change event goes, the checks run
// on changed files and the matcher of quotes with elided base64 payloads.

#include <memory>
#include <optional>
#include <string>

#include "lanes/chat_lane_host.h"
#include "ports/event_sink.h"
#include "agent/tools/edit/exact_text_edit.h"
#include "agent/tools/edit/edit_result.h"
#include "workspace/ai_file_policy.h"
#include "workspace/file_mutations.h"
#include "workspace/scoped_file_ops.h"

namespace quorvex::tools::edit {

struct EditContext {
  lanes::ChatLaneHost& lanes;
  std::optional<std::string> thread_id;  // the chat (its id is the thread id)
  workspace::ChangingWindow window;
  workspace::WorkspaceChangeHooks hooks;
  std::shared_ptr<ports::EventSink> events;  // "vantor://desktop-fs-change" of each write; may be null
  EditChecks checks;
  GiantBase64Locator locate_giant_base64;
  workspace::AiFilePolicyMemory* policies = nullptr;  // the folders' last readable policies; may be null
};

}  // namespace quorvex::tools::edit
