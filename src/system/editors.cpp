#include "system/editors.h"

#include <filesystem>
#include <system_error>

#include "paths/path_checks.h"
#include "records/codec.h"
#include "system/system_open.h"

namespace quorvex::system {

void to_json(OrderedJson& out, const EditorCandidate& editor) {
  out = OrderedJson::object();
  out["id"] = editor.id;
  out["label"] = editor.label;
  out["appName"] = editor.app_name;
}

const records::RecordDescription<EditorCandidate>& describe(records::Tag<EditorCandidate>) {
  using R = EditorCandidate;
  static const auto description = records::RecordDescription<R>("EditorCandidate")
                                      .required("id", &R::id)
                                      .required("label", &R::label)
                                      .required("appName", &R::app_name);
  return description;
}

std::vector<EditorCandidate> detect_installed_editors() {
  return {
      {"cursor", "Cursor", "Cursor"},
      {"code", "VS Code", "Visual Studio Code"},
      {"code-insiders", "VS Code Insiders", "Visual Studio Code - Insiders"},
      {"zed", "Zed", "Zed"},
      {"windsurf", "Windsurf", "Windsurf"},
      {"sublime", "Sublime Text", "Sublime Text"},
  };
}

std::optional<EditorCandidate> editor_by_id(const std::vector<EditorCandidate>& editors,
                                            std::string_view id) {
  for (const EditorCandidate& editor : editors) {
    if (editor.id == id) return editor;
  }
  return std::nullopt;
}

std::optional<EditorCandidate> first_editor_on_path(const std::vector<EditorCandidate>& editors,
                                                    const std::function<bool(std::string_view)>& exists) {
  for (const EditorCandidate& editor : editors) {
    if (exists(editor.id)) return editor;
  }
  return std::nullopt;
}

Result<EditorCandidate> open_path_in_editor(std::string_view path,
                                            const std::vector<std::filesystem::path>& workspace_roots,
                                            const std::optional<std::string>& editor_id,
                                            const std::function<bool(std::string_view)>& exists,
                                            const ProgramLauncher& launch) {
  const std::vector<EditorCandidate> editors = detect_installed_editors();
  std::optional<EditorCandidate> editor;
  if (editor_id && !editor_id->empty()) {
    editor = editor_by_id(editors, *editor_id);
    if (!editor) return Err("Unknown editor: " + *editor_id);
  } else {
    editor = first_editor_on_path(editors, exists);
    if (!editor) return Err("No supported IDE was found on this machine.");
  }
  // An absolute path, so no path can pass for an option of the editor.
  auto inside = existing_path_inside(path, workspace_roots, kEditorOutsideWorkspace);
  if (!inside.ok()) return Err(inside.error());
  if (!exists(editor->id)) return Err(editor->label + " is not available on PATH.");
  Status started = launch(LaunchRequest{editor->id, {inside->string()}, std::nullopt});
  if (!started.ok()) return Err(started.error());
  return *editor;
}

}  // namespace quorvex::system
