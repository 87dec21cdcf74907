#pragma once
// Every chat's agent-browser memory, behind one lock: one entry per chat id (trimmed), and a
// default entry for calls without a chat id. Owned by the agent browser; it drives no browser
// itself. No operation waits on anything while it holds the lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser/chat/browser_chat_state.h"
#include "browser/page/page_snapshot.h"

namespace quorvex::browser {

// What an element ref named: not a ref at all (the text is something else, such as a selector), a
// backend DOM node, or the reason it names none.
struct ElementRefResolution {
  enum class Kind : std::uint8_t { kNotARef, kNode, kError };
  Kind kind = Kind::kNotARef;
  std::int64_t node = 0;
  std::string frame_target;  // the frame target whose process holds the node; "" the tab's
  std::string error;
};

class BrowserChatStates {
 public:
  // `running` tells whether a launched agent browser is recorded; read without the lock.
  explicit BrowserChatStates(std::function<bool()> running);
  BrowserChatStates(const BrowserChatStates&) = delete;
  BrowserChatStates& operator=(const BrowserChatStates&) = delete;

  bool running() const;

  // Every chat id below: absent or blank after trimming means the default entry.

  // Makes the tab the chat's working tab; another tab than the recorded one starts the page memory
  // afresh (refs, snapshot tab, document, steps, live text). Zeroes both idle counters.
  void bind_working_tab(std::string_view chat_id, std::string_view target_id);
  // Binds the tab, then keeps the snapshot's refs, document and WebMCP tools for the chat.
  void store_page_snapshot(std::string_view chat_id, std::string_view target_id, const PageSnapshot& snapshot);
  // Appends the trimmed step (a blank one is dropped); the newest 16 are kept.
  void record_step(std::string_view chat_id, std::string text);

  std::optional<std::string> working_tab(std::string_view chat_id) const;
  std::vector<std::string> last_steps(std::string_view chat_id) const;
  std::vector<WebMcpTool> webmcp_tools(std::string_view chat_id) const;
  bool flag(std::string_view chat_id) const;  // the working tab was handed to the user
  void set_flag(std::string_view chat_id, bool value);

  // Running, and the chat has a working tab.
  bool chat_has_working_tab(std::string_view chat_id) const;
  // Running, with a working tab whose last snapshot listed WebMCP tools.
  bool chat_has_webmcp_tools(std::string_view chat_id) const;

  // Idle release: a browser tool call resets both counters; a non-browser call counts one idle call
  // (true at the second in a row: release the tab); a finished turn counts one idle turn unless it
  // used the browser (true at the second in a row).
  void reset_browser_idle_turns(std::string_view chat_id);
  bool count_browser_idle_turn(std::string_view chat_id);
  bool count_browser_idle_wake(std::string_view chat_id, bool browser_used);

  // Forgets the chat's entry (the default entry is reset instead).
  void drop(std::string_view chat_id);
  // After a tab was closed: every entry whose working tab it was goes (the default entry is reset).
  void forget_browser_tab(std::string_view target_id);
  // The tab was found closed by another hand than the chat's (the page, the user): every entry
  // whose working tab it was keeps it recorded, marked closed, and forgets its page memory, so that
  // the chat's next action on it is told the tab is no longer open and the next page opens in a
  // fresh tab.
  void note_tab_closed(std::string_view target_id);
  bool tab_closed(std::string_view chat_id) const;
  // The working tabs of all chats.
  std::set<std::string> all_working_tab_ids() const;

  // The DOM node an [e#] ref of the chat names on the tab's current document.
  ElementRefResolution resolve_element_ref(std::string_view text, std::string_view tab_id, std::uint64_t document_id,
                                           std::string_view chat_id) const;

  // The live section's cache: the cached page text when it was taken with exactly these steps.
  std::optional<std::string> cached_live_text(std::string_view chat_id, const std::vector<std::string>& steps) const;
  void cache_live_text(std::string_view chat_id, std::string text, std::vector<std::string> steps);
  // After an action changed the page: the next live section reads it afresh.
  void clear_live_text(std::string_view chat_id);

 private:
  const BrowserChatState* find(std::string_view chat_id) const;  // the lock is held
  BrowserChatState& entry(std::string_view chat_id);              // the lock is held; made when missing

  std::function<bool()> running_;
  mutable std::mutex mutex_;
  BrowserChatState default_entry_;
  std::unordered_map<std::string, BrowserChatState> by_chat_;
};

}  // namespace quorvex::browser
