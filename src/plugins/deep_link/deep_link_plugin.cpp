#include "plugins/deep_link/deep_link_plugin.h"

#include <mutex>

#include "plugins/deep_link/deep_link_urls.h"
#include "plugins/deep_link/instance_channel.h"
#include "plugins/plugin_command.h"
#include "shell/app.h"
#include "support/diag.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kDeepLinkPageScript = R"JS((function () {
  var q = window.__QUORVEX__;
  if (!q || !q.core) return;
  q.deepLink = Object.freeze({
    getCurrent: function () { return q.core.invoke('plugin:deep-link|get_current', {}); },
    onOpenUrl: function (handler) {
      if (!q.event) return Promise.reject('events are not available');
      return q.event.listen('deep-link://new-url', function (event) { handler(event.payload); });
    }
  });
})();
)JS";

class DeepLinkPlugin final : public shell::Plugin {
 public:
  explicit DeepLinkPlugin(DeepLinkPluginOptions options)
      : options_(std::move(options)), current_(deep_link::deep_links_in(options_.process_args, options_.schemes)) {}

  std::string_view name() const override { return "deep-link"; }
  std::string page_script() const override { return std::string(kDeepLinkPageScript); }

  Status start(shell::App& app) override {
    if (options_.registration) {
      if (auto registered = deep_link::register_url_handler(options_.executable, options_.schemes, *options_.registration);
          !registered) {
        diag::line(diag::kDesktop, "deep-link registration failed: " + registered.error());
      }
    }
    if (!options_.socket_path || options_.schemes.empty()) return {};
    shell::App* target = &app;
    auto listener = deep_link::DeepLinkListener::start(
        *options_.socket_path, options_.schemes, [target](std::vector<std::string> urls) {
          if (auto emitted = target->emit(std::string(kDeepLinkEvent), Json(urls)); !emitted) {
            diag::line(diag::kDesktop, "deep-link event failed: " + emitted.error());
          }
        });
    if (!listener) return Err("deep links from later starts will not arrive: " + listener.error());
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener).value();
    return {};
  }

  void invoke(std::string_view command, shell::InvokeCall& call) override {
    if (command != "get_current") return reject_unknown_command(call, name(), command);
    resolve_json(call, current_.empty() ? Json(nullptr) : Json(current_));
  }

 private:
  DeepLinkPluginOptions options_;
  const std::vector<std::string> current_;
  std::mutex mutex_;
  std::unique_ptr<deep_link::DeepLinkListener> listener_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_deep_link_plugin_with(DeepLinkPluginOptions options) {
  return std::make_unique<DeepLinkPlugin>(std::move(options));
}

std::vector<std::string> deep_link_schemes_or_none(const Json& settings) {
  auto schemes = deep_link::read_deep_link_schemes(settings);
  if (!schemes) {
    diag::line(diag::kDesktop, "deep-link settings refused: " + schemes.error());
    return {};
  }
  return std::move(schemes).value();
}

std::unique_ptr<shell::Plugin> make_deep_link_plugin(const Json& settings,
                                                     std::vector<std::string> process_args,
                                                     std::optional<deep_link::RegistrationPaths> registration,
                                                     std::optional<fs::path> socket_path) {
  DeepLinkPluginOptions options;
  options.schemes = deep_link_schemes_or_none(settings);
  options.process_args = std::move(process_args);
  std::error_code error;
  if (registration && !registration->program.empty()) {
    options.executable = registration->program;
  } else {
    options.executable = fs::read_symlink("/proc/self/exe", error);
  }
  if (!error) options.registration = std::move(registration);
  options.socket_path = std::move(socket_path);
  return make_deep_link_plugin_with(std::move(options));
}

}  // namespace quorvex::plugins
