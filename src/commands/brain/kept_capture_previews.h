#pragma once
// A chat read back from its store with the small copy of each browser step's capture that the window shows:
// the store keeps the capture's path, the copy lies beside the capture in the app's captures folder
// (browser/captures/capture_files.h) and goes with it, so the chat shows it after a reload or a restart for as
// long as the capture is kept, and then no longer.

#include <filesystem>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::commands {

// `text` is a thread load's JSON (an object whose `turns` hold `rawEvents`) or a feed's (an array of items).
// Each observation with a `screenshotPath` and no `screenshotPreview` gains the preview kept for that capture
// in `captures`, when there is one. Text that names no capture is given back as it is, unparsed. Blocking.
std::string with_kept_capture_previews(std::string text, const std::filesystem::path& captures);
// The same on a parsed thread or feed; true when an observation gained a preview.
bool add_kept_capture_previews(Json& value, const std::filesystem::path& captures);
bool add_kept_capture_previews(std::vector<Json>& feed, const std::filesystem::path& captures);

}  // namespace quorvex::commands
