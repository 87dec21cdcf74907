#include "orchestrator/driver/framework_scaffold.h"

#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

std::string root_or_dot(std::string_view root_path) {
  const std::string_view root = trim_white_space(root_path);
  return root.empty() ? std::string(".") : std::string(root);
}

bool is_scaffold_framework(std::string_view name) {
  return name == "next" || name == "vite-jsx" || name == "vite-tsx";
}

}  // namespace

std::optional<ScaffoldChoice> select_scaffold_framework(const records::stored::WorldRecon& recon) {
  std::string framework = ascii_lower(trim_white_space(recon.framework));
  if (!is_scaffold_framework(framework)) return std::nullopt;
  return ScaffoldChoice{std::move(framework), root_or_dot(recon.framework_root_path)};
}

Result<std::string> framework_scaffold_command(std::string_view framework, std::string_view root_path) {
  const std::string root = root_or_dot(root_path);
  const std::string name = ascii_lower(trim_white_space(framework));
  if (name == "next") return "create-next-app noninteractive at " + root;
  if (name == "vite-jsx" || name == "vite-tsx") return "bake " + std::string(framework) + " scaffold at " + root;
  return Err("Unknown framework scaffold: " + name);
}

}  // namespace quorvex::orchestrator
