#include "browser/agent_browser.h"

#include <utility>

#include "browser/chat/browser_chat_states.h"
#include "browser/launch/agent_browser_process.h"

namespace quorvex::browser {

struct AgentBrowser::Parts {
  Parts(runtime::Runtime& runtime, AgentBrowserSettings settings)
      : runtime(runtime), process(runtime, std::move(settings)), chats([this] { return agent_browser_running(process); }) {}
  runtime::Runtime& runtime;
  AgentBrowserProcess process;
  BrowserChatStates chats;
};

AgentBrowser::AgentBrowser(runtime::Runtime& runtime, AgentBrowserSettings settings)
    : parts_(std::make_unique<Parts>(runtime, std::move(settings))) {}

AgentBrowser::~AgentBrowser() = default;

runtime::Runtime& AgentBrowser::runtime() const { return parts_->runtime; }
AgentBrowserProcess& AgentBrowser::process() const { return parts_->process; }
BrowserChatStates& AgentBrowser::chats() const { return parts_->chats; }

}  // namespace quorvex::browser
