#include "agent/loop/rounds/browser_idle_release.h"

#include <memory>
#include <utility>

#include "browser/agent_browser.h"
#include "browser/chat/browser_chat_states.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::host_turn {

runtime::Task<void> count_idle_browser_calls(const HostTurnServices& services, std::string chat_id,
                                             const std::vector<tools::ToolCall>& calls) {
  const std::shared_ptr<browser::AgentBrowser> agent_browser = services.tools.browser;
  if (!agent_browser) co_return;
  for (const tools::ToolCall& call : calls) {
    if (tools::is_browser_tool(call.name)) {
      agent_browser->chats().reset_browser_idle_turns(chat_id);
    } else if (agent_browser->chats().count_browser_idle_turn(chat_id)) {
      auto releasing = browser::release_idle_browser_tab(*agent_browser, chat_id);
      co_await std::move(releasing);
    }
  }
}

runtime::Task<void> count_idle_browser_turn(const HostTurnServices& services, std::string chat_id,
                                            bool browser_used) {
  const std::shared_ptr<browser::AgentBrowser> agent_browser = services.tools.browser;
  if (!agent_browser || !agent_browser->chats().count_browser_idle_wake(chat_id, browser_used)) co_return;
  auto releasing = browser::release_idle_browser_tab(*agent_browser, std::move(chat_id));
  co_await std::move(releasing);
}

}  // namespace quorvex::host_turn
