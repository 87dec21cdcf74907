#pragma once
// The progress of a workspace index rebuild, as the window's progress bar reads it.

#include <cstdint>
#include <string>

#include "ports/event_sink.h"
#include "records/description.h"

namespace quorvex::workspace {

inline constexpr const char* kWorkspaceIndexProgressEvent = "vantor://workspace-index-progress";

// How far a rebuild is: the files indexed so far of all it indexes.
struct WorkspaceIndexProgress {
  std::uint64_t current = 0;
  std::uint64_t total = 0;
};
const records::RecordDescription<WorkspaceIndexProgress>& describe(records::Tag<WorkspaceIndexProgress>);

// {"current","total"} through the window (every window hears it); a failed emit is dropped.
// A rebuild emits it with `current` 0 before its first file, then once after each file.
void emit_workspace_index_progress(ports::EventSink& events, const std::string& window_label, std::uint64_t current,
                                   std::uint64_t total);

}  // namespace quorvex::workspace
