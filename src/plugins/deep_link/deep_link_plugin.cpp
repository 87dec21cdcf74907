#include "plugins/plugin_command.h"
#include "plugins/plugins.h"

namespace quorvex::plugins {
namespace {
class DeepLinkPlugin final : public shell::Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  void invoke(std::string_view command, shell::InvokeCall& call) override {
    if (command == "get_current") {
      resolve_json(call, Json(nullptr));
      return;
    }
    reject_unknown_command(call, name(), command);
  }
};
}  // namespace
std::unique_ptr<shell::Plugin> make_deep_link_plugin(const Json&, std::vector<std::string>) {
  return std::make_unique<DeepLinkPlugin>();
}
bool forward_deep_links_to_running_instance(const std::vector<std::string>&, const Json&) { return false; }
}  // namespace quorvex::plugins
