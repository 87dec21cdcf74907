#pragma once
// A chat read back from its store with the small copy of each browser step's capture that the window shows:
// the store keeps the capture's path, the copy lies beside the capture in the app's captures folder
// (capture_files.h) and goes with it, so the chat shows it after a reload or a restart for as long as the
// capture is kept, and then no longer.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::browser {

class AgentBrowserProcess;

// `text` is a thread load's JSON (an object whose `turns` hold `rawEvents`) or a feed's (an array of items).
// Each observation with a `screenshotPath` and no `screenshotPreview` gains the preview kept for that capture
// in the process's captures folder, when there is one. Text that names no capture is given back as it is,
// unparsed; so is all of it when the captures folder cannot be had. Blocking.
std::string with_kept_capture_previews(std::string text, const AgentBrowserProcess& process);
// The same on a feed's items.
void add_kept_capture_previews(std::vector<Json>& feed, const AgentBrowserProcess& process);

}  // namespace quorvex::browser
