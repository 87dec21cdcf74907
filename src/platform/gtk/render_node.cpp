#include "platform/gtk/render_node.h"

#include <string>
#include <system_error>

namespace quorvex::platform {

bool has_render_node(const std::filesystem::path& devices) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace quorvex::platform
