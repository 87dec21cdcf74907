#pragma once
// One action of the agent browser tools: what the tool arm asks of the agent browser, and the one
// outcome every action answers with (a failure is an outcome too, never an error).

#include <cstdint>
#include <optional>
#include <string>

#include "browser/core/file_page_access.h"

namespace quorvex::browser {

struct BrowserActionRequest {
  std::optional<std::string> url;               // the page to open (inspect and page-text actions)
  std::optional<std::string> target;            // an [e#] element ref or a selector; for webmcp the tool name
  std::optional<std::string> text;              // the text to type
  std::optional<std::string> scroll_selector;   // the element to bring into view (scroll)
  std::optional<std::string> webmcp_arguments;  // a JSON object written out (webmcp)
  std::string chat_key;                         // the turn's thread id
  FilePageAccess file_access;                   // the files the chat's pages may open
  std::string action;
  std::uint64_t delay_ms = 0;  // settle time after the action, 0..10000
  std::int64_t amount = 0;     // scroll distance in pixels
  double seconds = 0;          // wait duration
  bool submit = false;         // press Enter after typing
  bool full_page = false;      // capture the whole page rather than the viewport
};

struct BrowserActionOutcome {
  std::optional<std::uint64_t> screenshot_expires_at_ms;  // Unix ms after which the capture is deleted
  std::optional<std::uint64_t> screenshot_bytes;
  std::string action;
  std::string summary;  // for the model; for a failure, the error
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> screenshot_workspace_path;
  std::optional<std::string> screenshot_mime;
  std::optional<std::string> screenshot_preview;  // a small JPEG of the capture as a data: URL, for the window
  std::optional<std::string> page_text;
  std::optional<std::string> snapshot;  // the rendered page structure
  std::optional<std::string> error;
  bool ok = false;
  bool refused = false;  // the failure is the refusal of a file the agent may not open (hidden, outside, the app's)
  bool has_loaded_tab = false;  // the agent browser runs and the chat has a working tab
  std::optional<bool> handed_to_user;
};

}  // namespace quorvex::browser
