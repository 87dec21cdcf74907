#pragma once
// The agent browser: one Chromium-family browser the agent drives over the DevTools protocol,
// shared by every chat of the application, with each chat's working tab and page memory. Owned by
// the application; every operation below takes it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/core/browser_action.h"
#include "browser/core/agent_browser_settings.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

class AgentBrowserProcess;  // the launcher's side: running state, launch lock (launch/)
class BrowserChatStates;    // each chat's working tab and page memory (chat/)

class AgentBrowser {
 public:
  AgentBrowser(runtime::Runtime& runtime, AgentBrowserSettings settings);
  ~AgentBrowser();  // closes the instance it started
  AgentBrowser(const AgentBrowser&) = delete;
  AgentBrowser& operator=(const AgentBrowser&) = delete;

  runtime::Runtime& runtime() const;
  AgentBrowserProcess& process() const;
  BrowserChatStates& chats() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Runs one browser tool action for the request's chat; always an outcome. `cancel` ends a running
// action at its current wait, with a failed outcome.
runtime::Task<BrowserActionOutcome> browser_tool_dispatch(AgentBrowser& browser, BrowserActionRequest request,
                                                          runtime::CancellationToken cancel);

// Opens the URL in the agent browser's working tab and reads its title, final URL and text.
runtime::Task<BrowserActionOutcome> read_browser_page_text(AgentBrowser& browser, std::string url,
                                                           std::chrono::milliseconds settle, std::size_t limit,
                                                           runtime::CancellationToken cancel);

// Closes the chat's working tab (when it has one) and drops the chat's browser memory.
runtime::Task<void> release_idle_browser_tab(AgentBrowser& browser, std::string chat_id);

// Whether a file (a file page's path) is hidden from the agent now.
using HiddenFileCheck = std::function<bool(const std::filesystem::path& file)>;

// After an AI file policy hid more: closes every tab whose page (or a frame of it) is a file that
// `hidden` now hides; a chat that worked in one is told its tab is no longer open. The number closed.
runtime::Task<std::size_t> close_tabs_showing_hidden_files(AgentBrowser& browser, HiddenFileCheck hidden);

// The text of the live browser section for the chat, or none when the chat has no readable working
// tab (the caller then removes the section).
runtime::Task<std::optional<std::string>> mint_browser_live_text(AgentBrowser& browser, std::string chat_key);

// The layout audit report of the chat's live page, or the reason it could not be taken.
runtime::Task<Result<std::string>> audit_chat_browser_layout(AgentBrowser& browser, std::string chat_id);

// The same two, ending at their current wait when `cancel` is cancelled (the mint then gives none,
// the audit "The browser action was stopped."). Stop these through the token rather than by racing
// them against another task: their DevTools exchanges are awaited to their end.
runtime::Task<std::optional<std::string>> mint_browser_live_text(AgentBrowser& browser, std::string chat_key,
                                                                 runtime::CancellationToken cancel);
runtime::Task<Result<std::string>> audit_chat_browser_layout(AgentBrowser& browser, std::string chat_id,
                                                             runtime::CancellationToken cancel);

}  // namespace quorvex::browser
