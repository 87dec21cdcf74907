#pragma once
// Moving a chat to another folder, as the page's folder chooser does: the rule when a chat may
// change folders, and the rebinding itself.

#include <optional>
#include <string_view>

#include "brain/history_stores.h"
#include "lanes/chat_binding.h"
#include "lanes/chat_lane_host.h"
#include "support/result.h"

namespace quorvex::lanes {

inline constexpr const char* kStopBeforeFolderChange = "Stop this chat before changing its folder.";
inline constexpr const char* kForkForOtherFolder = "This chat already has messages. Fork to use a different folder.";

// What adopting a folder left behind.
struct FolderAdoption {
  std::optional<ChatBinding> binding;  // the chat's binding now; none when the folder was blank
  bool changed = false;                // false: the chat already worked in that folder
};

// Binds the chat to `folder` (trimmed; blank unbinds it). Only a chat that is not generating and
// whose thread, in the store of its current folder, has no turns yet may change folders. The new
// folder is checked before the old binding goes, so a refused folder leaves the chat as it was.
// The chat's thread moves with it to the store of the folder it adopts (the unbound store for a
// blank one), which then lists it in that folder's history; every window is told it is there.
// A change is announced to every window; the bindings file is written as for any lane change. The
// stores are read through `stores`.
Result<FolderAdoption> adopt_chat_folder(ChatLaneHost& host, brain::HistoryStores& stores, std::string_view chat_id,
                                         std::string_view folder);

// Whether the chat's thread in the store of its bound folder (the unbound store without a binding),
// one of `stores`, has turns. A store or thread that cannot be read counts as none.
bool chat_has_turns(ChatLaneState& lanes, brain::HistoryStores& stores, std::string_view chat_id);

}  // namespace quorvex::lanes
