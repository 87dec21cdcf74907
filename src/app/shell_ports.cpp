#include "app/shell_ports.h"

#include <memory>
#include <utility>

#include "shell/app.h"

namespace quorvex::app {
namespace {

shell::DialogOptions dialog_options(const ports::FolderDialog& dialog) {
  shell::DialogOptions options;
  options.title = dialog.title;
  options.parent_window_label = dialog.parent_window_label;
  return options;
}

}  // namespace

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

void ShellPorts::present_window(const std::string& label) const {
  shell::App& app = app_;
  app.run_on_main_thread([&app, label] { (void)app.backend().present_window(label); });
}

runtime::Task<ports::PickedFolder> ShellPorts::pick_folder_async(ports::FolderDialog dialog) {
  auto show = [this, options = dialog_options(dialog)] { return app_.backend().pick_folder(options); };
  auto picked = co_await app_.run_on_main_thread_async(std::move(show));
  if (!picked) co_return Err(ports::kFolderPickerDropped);
  co_return std::move(*picked);
}

std::shared_ptr<ShellPorts> manage_shell_ports(shell::App& app) {
  auto ports = std::make_shared<ShellPorts>(app);
  app.state().manage(std::shared_ptr<ports::EventSink>(ports, ports.get()));
  app.state().manage(std::shared_ptr<ports::WindowDirectory>(ports, ports.get()));
  app.state().manage(std::shared_ptr<ports::Dialogs>(ports, ports.get()));
  return ports;
}

}  // namespace quorvex::app
