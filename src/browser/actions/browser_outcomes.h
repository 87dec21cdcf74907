#pragma once
// Builders of the one outcome every browser action answers with.

#include <cstdint>
#include <string>
#include <string_view>

#include "browser/core/browser_action.h"

namespace quorvex::browser {

class BrowserChatStates;

// A screenshot the action took, with the page it showed.
struct ScreenshotCapture {
  std::string path;
  std::string mime;  // "image/jpeg"
  std::string title;
  std::string url;
  std::string page_text;
  std::uint64_t expires_at_ms = 0;
  std::uint64_t bytes = 0;
  std::string preview;  // a small JPEG of the capture as a data: URL; empty when none could be made
};

// `has_loaded_tab` of both builders: the browser runs and the default entry has a working tab (the
// browser tool puts the calling chat's answer in before the outcome leaves it).
BrowserActionOutcome browser_action_ok(const BrowserChatStates& chats, std::string_view action,
                                       std::string_view summary);
// The message is both the summary and the error.
BrowserActionOutcome browser_action_failed(const BrowserChatStates& chats, std::string_view action,
                                           std::string_view message);

// Sets the URL and title that are not blank (as given).
BrowserActionOutcome with_page_url_title(BrowserActionOutcome outcome, std::string_view url, std::string_view title);
// Adds the screenshot's file, size, expiry, preview and the page it showed.
BrowserActionOutcome outcome_from_page_state(BrowserActionOutcome outcome, const ScreenshotCapture& capture);

}  // namespace quorvex::browser
