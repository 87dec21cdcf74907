#include "app/shell_ports.h"

#include <future>
#include <memory>

#include "shell/app.h"

namespace quorvex::app {

inline constexpr const char* kFolderPickerDropped = "UI thread dropped the folder-picker result.";

Status ShellPorts::emit(const std::string& event, const Json& payload) { return app_.emit(event, payload); }

Status ShellPorts::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  return app_.emit_to(label, event, payload);
}

std::vector<std::string> ShellPorts::window_labels() const { return app_.window_labels(); }

bool ShellPorts::has_window(const std::string& label) const { return app_.has_window(label); }

std::optional<std::string> ShellPorts::focused_window() const {
  for (const auto& label : app_.window_labels()) {
    auto focused = app_.backend().is_focused(label);
    if (focused.ok() && *focused) return label;
  }
  return std::nullopt;
}

Result<std::optional<std::filesystem::path>> ShellPorts::pick_folder(const ports::FolderDialog& dialog) {
  shell::DialogOptions options;
  options.title = dialog.title;
  options.parent_window_label = dialog.parent_window_label;
  try {
    return app_.run_on_main_thread_sync([this, options] { return app_.backend().pick_folder(options); });
  } catch (const std::future_error&) {
    // The main thread dropped the work (its loop had ended) before answering.
    return Err(kFolderPickerDropped);
  }
}

std::shared_ptr<ShellPorts> manage_shell_ports(shell::App& app) {
  auto ports = std::make_shared<ShellPorts>(app);
  app.state().manage(std::shared_ptr<ports::EventSink>(ports, ports.get()));
  app.state().manage(std::shared_ptr<ports::WindowDirectory>(ports, ports.get()));
  app.state().manage(std::shared_ptr<ports::Dialogs>(ports, ports.get()));
  return ports;
}

}  // namespace quorvex::app
