#include "plugins/plugin_command.h"
#include "plugins/plugins.h"

namespace quorvex::plugins {
namespace {
class StorePlugin final : public shell::Plugin {
 public:
  std::string_view name() const override { return "store"; }
  void invoke(std::string_view command, shell::InvokeCall& call) override {
    reject_unknown_command(call, name(), command);
  }
};
}  // namespace
std::unique_ptr<shell::Plugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }
}  // namespace quorvex::plugins
