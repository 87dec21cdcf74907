#pragma once
// Side chats beside a window's desk chat, and the split view that shows up to
// three chats as columns. The lane bookkeeping is the chat lane host's; these
// operations call it in a fixed order and announce the results.

#include <optional>
#include <string>
#include <vector>

#include "desk/desk_context.h"
#include "lanes/lane_reads.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::desk {

inline constexpr const char* kSideChatOpenedEvent = "vantor://side-chat-opened";
inline constexpr const char* kSideChatMintNoId = "Side chat mint returned no id.";
inline constexpr const char* kSplitChatNeedsSplitView = "New split chat requires split view.";

struct SideChatOpenResult {
  bool cancelled = false;
  std::string thread_id;
  std::string folder;  // as given (trimmed); empty when unbound
};
OrderedJson to_json(const SideChatOpenResult& result);  // {"cancelled","threadId","folder"}
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<SideChatOpenResult>& describe(records::Tag<SideChatOpenResult>);

// The payload of "vantor://side-chat-opened": the side chat made and seated, its folder (empty when
// unbound) and its thread, the window and the side chats seated in it now, and "peer" as `openedBy`
// when an outside party asked for it (left out when the window did).
struct SideChatOpenedEvent {
  std::string thread_id;
  std::string folder;
  Json thread;  // the thread as it was made
  std::string window_label;
  std::vector<std::string> seated_side;
  std::optional<std::string> opened_by;
};
const records::RecordDescription<SideChatOpenedEvent>& describe(records::Tag<SideChatOpenedEvent>);

// A new "Side chat" thread (in the folder's brain store, or the unbound one for an empty folder),
// bound to the folder when there is one, seated at the window's side. The folder is trimmed first.
// Who asked for a side chat: the window (its menu, its keys, its buttons) or an outside party
// through the peer server (the command line, an agent). The window floats and focuses the chats
// it asked for; the others it places so that they neither pile up nor cover what waits for the user.
enum class SideChatOrigin { Window, Peer };

Result<SideChatOpenResult> open_side_chat(const DeskContext& ctx, const std::string& window_label, const std::string& folder,
                                          SideChatOrigin origin = SideChatOrigin::Window);
// open_side_chat with the window's workspace folder (canonical; empty when the window has none).
Result<SideChatOpenResult> open_window_side_chat(const DeskContext& ctx, const std::string& window_label);
// A new unbound chat rotated into the focused column of the window's split view.
Result<lanes::WindowLaneView> split_new_chat(const DeskContext& ctx, const std::string& window_label);
// Outside split view, a desk chat that is not of the window's own folder (the focused column of
// another folder, or a chat with no folder) gives way to one that is: the first former column of
// that folder, else the one opening the folder picks; the chat it replaces is seated at the side.
Status keep_desk_on_window_folder(const DeskContext& ctx, const std::string& window_label,
                                  const std::vector<std::string>& former_columns);
// Switches the window into (true) or out of split view; switching in fills the view to two columns.
Result<lanes::WindowLaneView> open_split_view(const DeskContext& ctx, const std::string& window_label, bool split);

}  // namespace quorvex::desk
