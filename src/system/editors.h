#pragma once
// The code editors the app can open a path in, in order of preference.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::system {

struct EditorCandidate {
  std::string id;        // the program name looked up on PATH and started
  std::string label;     // short name shown to the user
  std::string app_name;  // the product name

  bool operator==(const EditorCandidate&) const = default;
};
void to_json(OrderedJson& out, const EditorCandidate& editor);  // {"id", "label", "appName"}
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<EditorCandidate>& describe(records::Tag<EditorCandidate>);

// Cursor, VS Code, VS Code Insiders, Zed, Windsurf, Sublime Text.
std::vector<EditorCandidate> detect_installed_editors();

// The first editor whose id equals `id` exactly.
std::optional<EditorCandidate> editor_by_id(const std::vector<EditorCandidate>& editors, std::string_view id);

// The first editor whose program `exists` finds (one look-up per candidate, stopping at the first).
std::optional<EditorCandidate> first_editor_on_path(const std::vector<EditorCandidate>& editors,
                                                    const std::function<bool(std::string_view)>& exists);

// Opens the path in the editor `editor_id` names (exactly), or without one in the first editor on
// PATH; answers the editor started. The path, which must lie inside one of the workspace roots (symbolic
// links followed before the check), is checked before the chosen editor's look-up.
Result<EditorCandidate> open_path_in_editor(std::string_view path,
                                            const std::vector<std::filesystem::path>& workspace_roots,
                                            const std::optional<std::string>& editor_id,
                                            const std::function<bool(std::string_view)>& exists,
                                            const ProgramLauncher& launch);

}  // namespace quorvex::system
