#pragma once
// The application's windows as the features see them: which exist, which has
// the input focus, and asking one to come to the user.

#include <optional>
#include <string>
#include <vector>

namespace quorvex::ports {

class WindowDirectory {
 public:
  virtual ~WindowDirectory() = default;

  virtual std::vector<std::string> window_labels() const = 0;
  virtual bool has_window(const std::string& label) const = 0;
  // The window with the input focus, if the platform knows one.
  virtual std::optional<std::string> focused_window() const = 0;
  // Asks the window to leave the minimised state and take the input focus; returns at once. A
  // window that cannot (or a directory without windows to show) ignores it.
  virtual void present_window(const std::string& label) const { (void)label; }
};

}  // namespace quorvex::ports
