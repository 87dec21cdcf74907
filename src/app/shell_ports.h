#pragma once
// The ports the features use, served by the application shell: events go to
// its windows, the window directory is its window list, and dialogs are its
// backend's. The start-up registers one as managed state under each port.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "ports/windows.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

class ShellPorts final : public ports::EventSink, public ports::WindowDirectory, public ports::Dialogs {
 public:
  explicit ShellPorts(shell::App& app) : app_(app) {}

  Status emit(const std::string& event, const Json& payload) override;
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override;

  std::vector<std::string> window_labels() const override;
  bool has_window(const std::string& label) const override;
  std::optional<std::string> focused_window() const override;
  void present_window(const std::string& label) const override;

  runtime::Task<ports::PickedFolder> pick_folder_async(ports::FolderDialog dialog) override;

 private:
  shell::App& app_;
};

// Registers the shell's ports as managed state (each port fetched by its own type).
std::shared_ptr<ShellPorts> manage_shell_ports(shell::App& app);

}  // namespace quorvex::app
