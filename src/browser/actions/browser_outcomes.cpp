#include "browser/actions/browser_outcomes.h"

#include <utility>

#include "browser/chat/browser_chat_states.h"
#include "support/text.h"

namespace quorvex::browser {

BrowserActionOutcome browser_action_ok(const BrowserChatStates& chats, std::string_view action,
                                       std::string_view summary) {
  BrowserActionOutcome outcome;
  outcome.action = std::string(action);
  outcome.summary = std::string(summary);
  outcome.ok = true;
  outcome.has_loaded_tab = chats.chat_has_working_tab("");
  return outcome;
}

BrowserActionOutcome browser_action_failed(const BrowserChatStates& chats, std::string_view action,
                                           std::string_view message) {
  BrowserActionOutcome outcome;
  outcome.action = std::string(action);
  outcome.summary = std::string(message);
  outcome.error = std::string(message);
  outcome.ok = false;
  outcome.has_loaded_tab = chats.chat_has_working_tab("");
  return outcome;
}

BrowserActionOutcome with_page_url_title(BrowserActionOutcome outcome, std::string_view url, std::string_view title) {
  if (!is_blank(url)) outcome.url = std::string(url);
  if (!is_blank(title)) outcome.title = std::string(title);
  return outcome;
}

BrowserActionOutcome outcome_from_page_state(BrowserActionOutcome outcome, const ScreenshotCapture& capture) {
  outcome.screenshot_path = capture.path;
  outcome.screenshot_mime = capture.mime;
  outcome.screenshot_expires_at_ms = capture.expires_at_ms;
  outcome.screenshot_bytes = capture.bytes;
  if (!capture.preview.empty()) outcome.screenshot_preview = capture.preview;
  if (!is_blank(capture.page_text)) outcome.page_text = capture.page_text;
  return with_page_url_title(std::move(outcome), capture.url, capture.title);
}

}  // namespace quorvex::browser
