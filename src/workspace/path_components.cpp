#include "workspace/path_components.h"

#include "support/text.h"

namespace quorvex::workspace {

std::vector<std::string> collect_path_components(const std::filesystem::path& relative) {
  std::vector<std::string> out;
  for (const std::filesystem::path& component : relative.relative_path()) {
    const std::string name = component.string();
    if (name.empty() || name == "." || name == ".." || name == "/") continue;
    out.push_back(to_valid_utf8(name));
  }
  return out;
}

}  // namespace quorvex::workspace
