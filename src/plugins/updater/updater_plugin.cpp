#include "plugins/updater/updater_plugin.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "plugins/plugin_command.h"
#include "plugins/plugins.h"
#include "shell/app.h"
#include "support/diag.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;
using updater::AvailableUpdate;
using updater::RequestOptions;
using updater::Updater;
using updater::VerifiedPackage;

constexpr std::string_view kUpdaterPageScript = R"JS((function () {
  var q = window.__QUORVEX__;
  if (!q || !q.core) return;
  function invoke(cmd, args) { return q.core.invoke('plugin:updater|' + cmd, args || {}); }
  function headerList(headers) {
    if (!headers) return null;
    if (Array.isArray(headers)) return headers;
    if (typeof headers.forEach === 'function' && typeof headers.append === 'function') {
      var list = [];
      headers.forEach(function (value, name) { list.push([name, value]); });
      return list;
    }
    return Object.keys(headers).map(function (name) { return [name, String(headers[name])]; });
  }
  function requestArgs(rid, options) {
    var args = { headers: headerList(options && options.headers), timeout: (options && options.timeout) || null };
    if (rid !== undefined) args.rid = rid;
    return args;
  }
  function Update(meta) {
    this.available = true;
    this.rid = meta.rid;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
  }
  // The progress callback of download() is accepted for compatibility; no progress is reported.
  Update.prototype.download = function (onEvent, options) { return invoke('download', requestArgs(this.rid, options)); };
  Update.prototype.install = function () { return invoke('install', { rid: this.rid }); };
  Update.prototype.downloadAndInstall = function (onEvent, options) {
    return invoke('download_and_install', requestArgs(this.rid, options));
  };
  Update.prototype.close = function () {
    return q.core.invoke('plugin:resources|close', { rid: this.rid }).then(undefined, function () {});
  };
  q.updater = Object.freeze({
    Update: Update,
    check: function (options) {
      return invoke('check', requestArgs(undefined, options)).then(function (meta) {
        return meta ? new Update(meta) : null;
      });
    }
  });
})();
)JS";

Result<RequestOptions> read_request_options(const Json& args) {
  RequestOptions options;
  if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    if (it->is_object()) {
      for (const auto& [name, value] : it->items()) {
        if (!value.is_string()) return Err("invalid header value for " + name);
        options.headers.push_back({name, value.get<std::string>()});
      }
    } else if (it->is_array()) {
      for (const auto& pair : *it) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
          return Err("invalid headers: expected [name, value] pairs");
        }
        options.headers.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
      }
    } else {
      return Err("invalid type for key headers");
    }
  }
  if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
    if (!it->is_number() || it->get<double>() < 0 || it->get<double>() > 86'400'000.0) {
      return Err("invalid type for key timeout");
    }
    options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(it->get<double>()));
  }
  return options;
}

// Shared with the jobs on the blocking pool, which may outlive the plugin.
struct UpdaterCore {
  explicit UpdaterCore(UpdaterPluginOptions&& options)
      : updater(std::move(options.settings), std::move(options.environment)) {}

  struct Pending {
    AvailableUpdate update;
    std::shared_ptr<const VerifiedPackage> package;  // set once downloaded and verified
  };

  Updater updater;
  std::mutex mutex;
  std::uint32_t next_rid = 1;
  std::map<std::uint64_t, Pending> pending;

  std::optional<AvailableUpdate> find(std::uint64_t rid) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = pending.find(rid);
    if (it == pending.end()) return std::nullopt;
    return it->second.update;
  }

  void check(shell::InvokeCall& call, const RequestOptions& options) {
    auto result = updater.check(options);
    if (!result) return reject(call, result.error());
    if (!result->has_value()) return resolve_json(call, OrderedJson(nullptr));
    const AvailableUpdate& update = **result;
    std::uint32_t rid = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      rid = next_rid++;
      pending[rid] = Pending{update, nullptr};
    }
    OrderedJson answer = OrderedJson::object();
    answer["rid"] = rid;
    answer["currentVersion"] = update.current_version;
    answer["version"] = update.version;
    answer["date"] = update.date ? OrderedJson(*update.date) : OrderedJson(nullptr);
    answer["body"] = update.body;
    resolve_json(call, answer);
  }

  Status download(std::uint64_t rid, const AvailableUpdate& update, const RequestOptions& options) {
    auto package = updater.download(update, options);
    if (!package) return Err(package.error());
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = pending.find(rid); it != pending.end()) {
      it->second.package = std::make_shared<const VerifiedPackage>(std::move(package).value());
    }
    return {};
  }

  Status install(std::uint64_t rid) {
    std::shared_ptr<const VerifiedPackage> package;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (auto it = pending.find(rid); it != pending.end()) package = it->second.package;
    }
    if (!package) return Err("the update has not been downloaded");
    auto installed = updater.install(*package);
    if (!installed) return installed;
    diag::line(diag::kDesktop, "update installed; it takes effect when the application restarts");
    return {};
  }
};

runtime::Task<void> run_on_blocking_pool(runtime::Runtime& runtime, std::function<void()> work) {
  co_await runtime.run_blocking(std::move(work));
}

class UpdaterPlugin final : public shell::Plugin {
 public:
  explicit UpdaterPlugin(UpdaterPluginOptions options)
      : run_blocking_(std::move(options.run_blocking)), core_(std::make_shared<UpdaterCore>(std::move(options))) {}

  std::string_view name() const override { return "updater"; }
  std::string page_script() const override { return std::string(kUpdaterPageScript); }

  void invoke(std::string_view command, shell::InvokeCall& call) override {
    const bool known = command == "check" || command == "download" || command == "install" ||
                       command == "download_and_install";
    if (!known) return reject_unknown_command(call, name(), command);
    const Json& args = call_args(call);
    auto options = read_request_options(args);
    if (!options) return reject(call, options.error());

    if (command == "check") {
      return off_thread(call, [core = core_, options = *options](shell::InvokeCall& c) { core->check(c, options); });
    }
    const auto rid_arg = required_rid(call);
    if (!rid_arg) return;
    const std::uint64_t rid = *rid_arg;
    auto update = core_->find(rid);
    if (!update) return reject(call, "update with rid " + std::to_string(rid) + " not found");

    const bool fetch = command != "install";
    const bool apply = command != "download";
    off_thread(call, [core = core_, rid, update = *update, options = *options, fetch, apply](shell::InvokeCall& c) {
      if (fetch) {
        if (auto downloaded = core->download(rid, update, options); !downloaded) return reject(c, downloaded.error());
      }
      if (apply) {
        if (auto installed = core->install(rid); !installed) return reject(c, installed.error());
      }
      resolve_json(c, OrderedJson(nullptr));
    });
  }

 private:
  // The job answers a copy of the call (copies share the one answer).
  template <class Job>
  void off_thread(shell::InvokeCall& call, Job job) {
    shell::App* app = call.app;
    std::function<void()> work = [job = std::move(job), copy = call]() mutable { job(copy); };
    if (run_blocking_) return run_blocking_(std::move(work));
    if (app == nullptr) return work();  // no application (a bare plugin): run here
    runtime::Runtime& runtime = app->runtime();
    runtime.spawn([&runtime, work = std::move(work)] { return run_on_blocking_pool(runtime, work); });
  }

  std::function<void(std::function<void()>)> run_blocking_;
  std::shared_ptr<UpdaterCore> core_;
};

std::filesystem::path running_executable() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
}

}  // namespace

std::unique_ptr<shell::Plugin> make_updater_plugin_with(UpdaterPluginOptions options) {
  return std::make_unique<UpdaterPlugin>(std::move(options));
}

std::unique_ptr<shell::Plugin> make_updater_plugin(const Json& settings, std::string current_version) {
  UpdaterPluginOptions options;
  auto read = updater::read_updater_settings(settings);
  if (read) {
    options.settings = std::move(read).value();
  } else {
    // Without usable settings every check fails with this reason.
    diag::line(diag::kDesktop, "updater settings refused: " + read.error());
  }
  options.environment.current_version = std::move(current_version);
  options.environment.executable = running_executable();
  return make_updater_plugin_with(std::move(options));
}

}  // namespace quorvex::plugins
