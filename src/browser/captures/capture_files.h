#pragma once
// The files of a screenshot in the captures folder: the capture the browser tool takes, named after the time it
// was taken ("capture_<ms>.jpg", "capture_<ms>_<n>.jpg" for a second one in the same millisecond), and the
// small copy of it the window shows in the chat, kept beside it as "capture_<ms>.preview.jpg". Both are named
// as captures, so that the janitor (capture_sweep.h) deletes them at the same age: the chat shows the preview
// as long as its capture is there, after a reload or a restart too, and no longer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::browser {

// The bound of the window's copy of a capture: the characters of its data URL's base64 data (a larger one is
// left out).
inline constexpr std::size_t kMaxCapturePreviewChars = 200 * 1024;

// Writes a new capture file in `folder` (never replacing one, never through a link), readable by its owner
// only; "Could not write the screenshot: <system error>". Blocking.
Result<std::filesystem::path> write_capture_file(const std::filesystem::path& folder, std::int64_t stamp,
                                                 const std::string& bytes);

// Whether a file name is a capture's preview ("capture_<ms>.preview.jpg").
bool is_capture_preview_name(std::string_view name);

// The preview file of a capture: its name with ".jpg" made ".preview.jpg".
std::filesystem::path capture_preview_path(const std::filesystem::path& capture);

// Writes the preview of `capture` from its data URL ("data:image/jpeg;base64,..."), as capture_preview_path
// names it and as write_capture_file writes; an empty or malformed URL writes nothing and fails. Blocking.
Status write_capture_preview(const std::filesystem::path& capture, std::string_view data_url);

// The preview of the capture `capture_path` as a data URL, when the path names a capture (not a preview) right
// inside `folder`, and the capture and its preview are both there as regular files (not links), the preview
// within the bound; else none. Any other path, inside the folder or not, gives none. Blocking.
std::optional<std::string> kept_capture_preview(const std::filesystem::path& folder, std::string_view capture_path);

}  // namespace quorvex::browser
