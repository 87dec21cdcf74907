#include "plugins/key_value_store/store_plugin.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "plugins/key_value_store/key_value_store.h"
#include "plugins/key_value_store/store_path.h"
#include "plugins/plugin_command.h"
#include "plugins/plugins.h"
#include "shell/app.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;
using store::KeyValueStore;

constexpr std::string_view kStorePageScript = R"JS((function () {
  var q = window.__QUORVEX__;
  if (!q || !q.core) return;
  function invoke(cmd, args) { return q.core.invoke('plugin:store|' + cmd, args || {}); }

  function Store(rid) { this.rid = rid; }
  Store.prototype.set = function (key, value) {
    return invoke('set', { rid: this.rid, key: key, value: value === undefined ? null : value });
  };
  Store.prototype.get = function (key) {
    return invoke('get', { rid: this.rid, key: key }).then(function (answer) {
      return answer[1] ? answer[0] : undefined;
    });
  };
  ['has', 'delete'].forEach(function (cmd) {
    Store.prototype[cmd] = function (key) { return invoke(cmd, { rid: this.rid, key: key }); };
  });
  ['clear', 'reset', 'keys', 'values', 'entries', 'length', 'reload', 'save'].forEach(function (cmd) {
    Store.prototype[cmd] = function () { return invoke(cmd, { rid: this.rid }); };
  });
  Store.prototype.close = function () {
    return q.core.invoke('plugin:resources|close', { rid: this.rid }).then(undefined, function () {});
  };

  q.store = Object.freeze({
    Store: Store,
    load: function (path, options) {
      return invoke('load', { path: path, options: options === undefined ? null : options })
        .then(function (rid) { return new Store(rid); });
    },
    getStore: function (path) {
      return invoke('get_store', { path: path }).then(function (rid) {
        return rid === null || rid === undefined ? null : new Store(rid);
      });
    }
  });
})();
)JS";

class StorePlugin final : public shell::Plugin {
 public:
  explicit StorePlugin(std::optional<fs::path> data_dir) : data_dir_(std::move(data_dir)) {}

  std::string_view name() const override { return "store"; }
  std::string page_script() const override { return std::string(kStorePageScript); }

  Status start(shell::App& app) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (data_dir_) return {};
    auto dir = app.app_data_dir();
    if (!dir) return Err(dir.error());
    data_dir_ = std::move(dir).value();
    return {};
  }

  void invoke(std::string_view command, shell::InvokeCall& call) override {
    if (command == "load") return load(call);
    if (command == "get_store") return get_store(call);
    static constexpr std::string_view kStoreCommands[] = {"set",  "get",    "has",     "delete", "clear",
                                                          "reset", "keys", "values", "entries", "length",
                                                          "reload", "save"};
    for (auto known : kStoreCommands) {
      if (command == known) return on_store(command, call);
    }
    reject_unknown_command(call, name(), command);
  }

 private:
  Result<fs::path> resolve(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!data_dir_) return Err("the store plugin has not started");
    return store::resolve_store_path(*data_dir_, path);
  }

  void load(shell::InvokeCall& call) {
    auto path = required_string(call, "path");
    if (!path) return;
    auto file = resolve(*path);
    if (!file) return reject(call, file.error());
    const Json& args = call_args(call);
    auto options = store::read_store_options(args.value("options", Json()));
    if (!options) return reject(call, options.error());

    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = rid_by_file_.find(*file); it != rid_by_file_.end()) {
      return resolve_json(call, Json(it->second));
    }
    auto opened = KeyValueStore::open(*file, std::move(options).value());
    if (!opened) return reject(call, opened.error());
    const std::uint32_t rid = next_rid_++;
    stores_[rid] = std::move(opened).value();
    rid_by_file_[*file] = rid;
    resolve_json(call, Json(rid));
  }

  void get_store(shell::InvokeCall& call) {
    auto path = required_string(call, "path");
    if (!path) return;
    auto file = resolve(*path);
    if (!file) return reject(call, file.error());
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = rid_by_file_.find(*file);
    resolve_json(call, it == rid_by_file_.end() ? Json(nullptr) : Json(it->second));
  }

  std::shared_ptr<KeyValueStore> find(shell::InvokeCall& call) {
    const auto rid_arg = required_rid(call);
    if (!rid_arg) return nullptr;
    const std::uint64_t rid = *rid_arg;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = stores_.find(rid);
    if (found == stores_.end()) {
      reject(call, "store with rid " + std::to_string(rid) + " is not loaded");
      return nullptr;
    }
    return found->second;
  }

  static void answer(shell::InvokeCall& call, const Status& status, const OrderedJson& value) {
    if (!status) return reject(call, status.error());
    resolve_json(call, value);
  }

  void on_store(std::string_view command, shell::InvokeCall& call) {
    auto store = find(call);
    if (!store) return;
    const Json& args = call_args(call);
    const bool needs_key = command == "set" || command == "get" || command == "has" || command == "delete";
    std::string key;
    if (needs_key) {
      auto value = required_string(call, "key");
      if (!value) return;
      key = std::move(*value);
    }
    if (command == "set") {
      return answer(call, store->set(key, OrderedJson(args.value("value", Json()))), nullptr);
    }
    if (command == "get") {
      auto value = store->get(key);
      return resolve_json(call, OrderedJson::array({value.value_or(nullptr), value.has_value()}));
    }
    if (command == "has") return resolve_json(call, OrderedJson(store->has(key)));
    if (command == "delete") {
      auto removed = store->remove(key);
      if (!removed) return reject(call, removed.error());
      return resolve_json(call, OrderedJson(*removed));
    }
    if (command == "clear") return answer(call, store->clear(), nullptr);
    if (command == "reset") return answer(call, store->reset(), nullptr);
    if (command == "reload") return answer(call, store->reload(), nullptr);
    if (command == "save") return answer(call, store->save(), nullptr);
    if (command == "keys") return resolve_json(call, OrderedJson(store->keys()));
    if (command == "values") return resolve_json(call, OrderedJson(store->values()));
    if (command == "entries") return resolve_json(call, store->entries());
    resolve_json(call, OrderedJson(store->length()));
  }

  std::mutex mutex_;
  std::optional<fs::path> data_dir_;
  std::uint32_t next_rid_ = 1;
  std::map<std::uint64_t, std::shared_ptr<KeyValueStore>> stores_;
  std::map<fs::path, std::uint32_t> rid_by_file_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_store_plugin_in(std::optional<fs::path> data_dir) {
  return std::make_unique<StorePlugin>(std::move(data_dir));
}

std::unique_ptr<shell::Plugin> make_store_plugin() { return make_store_plugin_in(std::nullopt); }

}  // namespace quorvex::plugins
