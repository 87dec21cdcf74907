#pragma once
// Test-only answers to the window's file and folder dialogs: with automation
// on, a test names a file whose lines answer the dialogs in turn (an absolute
// path picks it; an empty line, a relative path or no line left cancels).

#include <filesystem>
#include <functional>
#include <optional>

#include "shell/backend.h"

namespace quorvex::app {

using DialogAnswerSource = std::function<std::optional<std::filesystem::path>(const shell::DialogOptions&)>;

// Each call reads the file again and takes its next line, so a test may add
// lines while the application runs. How many lines were taken is kept beside the file
// ("<file>.taken"): a restarted application goes on with the next line, unless the file holds
// fewer lines than that (it was emptied for a fresh list).
DialogAnswerSource dialog_answers_from_file(std::filesystem::path file);

}  // namespace quorvex::app
