#include "plugins/plugin_command.h"
#include "plugins/plugins.h"

namespace quorvex::plugins {
namespace {
class UpdaterPlugin final : public shell::Plugin {
 public:
  std::string_view name() const override { return "updater"; }
  void invoke(std::string_view command, shell::InvokeCall& call) override {
    reject_unknown_command(call, name(), command);
  }
};
}  // namespace
std::unique_ptr<shell::Plugin> make_updater_plugin(const Json&, std::string) {
  return std::make_unique<UpdaterPlugin>();
}
}  // namespace quorvex::plugins
