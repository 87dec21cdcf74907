#pragma once
// The application's windows as the features see them: which exist and which
// has the input focus.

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
};

}  // namespace quorvex::ports
