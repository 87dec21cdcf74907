#pragma once
// A window's desk chat: the main chat lane of the window, bound to the folder
// the window works on. Opening a folder chooses (or creates) its thread in the
// folder's brain store, binds it, makes it the desk chat, watches the folder
// and announces each step to every window. Steps done before a failure stay
// done; emitting never fails an operation.

#include <string>
#include <string_view>
#include <vector>

#include "brain/brain_notify_event.h"
#include "desk/desk_context.h"
#include "lanes/chat_binding.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::desk {

using brain::kBrainNotifyEvent;
inline constexpr const char* kDeskChatOpenedEvent = "vantor://desk-chat-opened";

// The payload of "vantor://desk-chat-opened": the desk chat a window opened on a folder, the thread as
// it was made, and the chat that was the window's desk chat before (empty when there was none).
struct DeskChatOpenedEvent {
  std::string thread_id;
  std::string folder;
  std::string prior_chat_id;
  Json thread;
  std::string window_label;
};
const records::RecordDescription<DeskChatOpenedEvent>& describe(records::Tag<DeskChatOpenedEvent>);
inline constexpr const char* kNewChatTitle = "New Chat";
inline constexpr const char* kSplitViewNoFocusedChat = "Split view has no focused chat.";
inline constexpr const char* kDeskSeatMintNoId = "Desk seat mint returned no chat id.";
inline constexpr const char* kDeskMintNoId = "Desk mint returned no chat id.";
inline constexpr const char* kFolderChatMintNoId = "Folder chat mint returned no id.";

struct DeskFolderBinding {
  std::string desk_chat_id;
  std::string folder;  // the canonical workspace folder
  lanes::ChatBinding binding;
};
OrderedJson to_json(const DeskFolderBinding& result);  // {"deskChatId","folder","binding"}
// The keys to_json writes, described for the page's generated types (the two are held equal by a test).
const records::RecordDescription<DeskFolderBinding>& describe(records::Tag<DeskFolderBinding>);

struct DeskOpenResult {
  bool cancelled = false;
  bool opened_folder = false;
  std::string thread_id;
  std::string folder;
  std::string prior_chat_id;
};
OrderedJson to_json(const DeskOpenResult& result);  // {"cancelled","openedFolder","threadId","folder","priorChatId"}
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<DeskOpenResult>& describe(records::Tag<DeskOpenResult>);

struct FolderThread {
  std::string thread_id;
  std::string folder;  // canonical
};

Result<DeskFolderBinding> open_desk_folder(const DeskContext& ctx, const std::string& window_label, std::string_view folder,
                                           std::string_view desk_chat_id);
// "New Chat" in a window: a new chat in its split view, or a new desk chat in its desk folder; a
// window without a folder asks for one (open_or_create_workspace) and makes no chat.
runtime::Task<Result<DeskOpenResult>> open_desk_chat(DeskContext ctx, runtime::Runtime& runtime,
                                                     std::string window_label);
Result<FolderThread> create_thread_for_folder(const DeskContext& ctx, std::string_view folder);
// {"action":"thread_created","thread","folder"} to every window.
void emit_thread_created(ports::EventSink& events, const Json& thread, const std::string& folder);
// Nothing for an empty list.
void emit_thread_status_changed(ports::EventSink& events, const std::vector<std::string>& thread_ids, const std::string& status,
                                const std::string& updated_at);
// The chat's main folder, or the window's workspace folder for a blank chat id; nothing shown
// (and success) when there is none.
Status reveal_chat_folder(const DeskContext& ctx, const std::string& window_label, std::string_view chat_id);
// The same, handing the folder to `launch` instead of starting the file manager detached.
Status reveal_chat_folder(const DeskContext& ctx, const std::string& window_label, std::string_view chat_id,
                          const system::ProgramLauncher& launch);

}  // namespace quorvex::desk
