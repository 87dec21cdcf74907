#pragma once
// A call of the agent browser tools turned into one browser action, and the action's outcome turned
// back into the call's tool result and receipt parts. Pure: nothing here touches the browser.
//
//   const std::string action = browser_tool_action(call);
//   BrowserActionRequest request = browser_action_request(call, chat_key);
//   ... outcome = co_await browser_tool_dispatch(...) ...
//   BrowserToolAnswer answer = browser_tool_answer(call, request.action, outcome);

#include <cstdint>
#include <optional>
#include <string>

#include "browser/core/browser_action.h"
#include "records/description.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The action the call asks for: "webmcp" for browser_webmcp and "inspect_page" for
// browser_inspect_page (whatever their "action" argument says); else the "action" argument as
// written when it is not empty; else the canonical tool name without its "browser_" or "browser."
// head.
std::string browser_tool_action(const ToolCall& call);

// The request for the call's action in the chat: texts from the arguments (missing, non-text and
// empty ones absent), the scroll amount (600 by default), the wait in seconds (1.0 by default), the
// submit and full-page switches (only the JSON value true sets them) and the settle delay.
browser::BrowserActionRequest browser_action_request(const ToolCall& call, std::string chat_key);

// What a done receipt observes of a browser action; every member is written, those without a value
// as null.
struct BrowserObservation {
  std::string kind;
  std::string action;
  bool ok = true;
  std::optional<std::string> url;
  std::optional<std::string> title;
  bool has_loaded_tab = false;
  std::optional<bool> handed_to_user;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> screenshot_workspace_path;
  std::optional<std::uint64_t> screenshot_expires_at_ms;
  std::optional<std::uint64_t> screenshot_bytes;
  std::optional<std::string> screenshot_preview;
  std::optional<std::string> snapshot;
  std::optional<std::string> page_text;
  std::string summary;
};
const records::RecordDescription<BrowserObservation>& describe(records::Tag<BrowserObservation>);

// What the call leaves: its tool result (its answer what the receipt reads of it, BrowserReceiptResult),
// and either the observation and result text of a done receipt or the error text of an error receipt.
struct BrowserToolAnswer {
  ToolResult result;
  bool ok = false;
  std::string content;             // the done receipt's result text
  std::optional<BrowserObservation> observation;  // success only
  std::string error;               // failure only
};

BrowserToolAnswer browser_tool_answer(const ToolCall& call, const std::string& action,
                                      const browser::BrowserActionOutcome& outcome);

}  // namespace quorvex::tools
