#include "plugins/key_value_store/key_value_store.h"

#include <system_error>

#include "support/files.h"
#include "support/private_files.h"

namespace quorvex::plugins::store {
namespace fs = std::filesystem;

Result<StoreOptions> read_store_options(const Json& options) {
  StoreOptions out;
  if (options.is_null()) return out;
  if (!options.is_object()) return Err("invalid store options: expected an object");
  if (auto it = options.find("defaults"); it != options.end() && !it->is_null()) {
    if (!it->is_object()) return Err("invalid store options: defaults must be an object");
    out.defaults = OrderedJson(*it);
  }
  if (auto it = options.find("autoSave"); it != options.end() && !it->is_null()) {
    if (it->is_boolean()) {
      out.auto_save = it->get<bool>();
    } else if (it->is_number()) {
      out.auto_save = true;
    } else {
      return Err("invalid store options: autoSave must be a boolean or a number");
    }
  }
  return out;
}

KeyValueStore::KeyValueStore(fs::path file, StoreOptions options)
    : file_(std::move(file)), options_(std::move(options)) {}

Result<std::shared_ptr<KeyValueStore>> KeyValueStore::open(fs::path file, StoreOptions options) {
  std::shared_ptr<KeyValueStore> store(new KeyValueStore(std::move(file), std::move(options)));
  auto content = store->read_file();
  if (!content) return Err(content.error());
  store->entries_ = std::move(content).value();
  return store;
}

Result<OrderedJson> KeyValueStore::read_file() const {
  std::error_code error;
  if (!fs::exists(file_, error)) {
    if (error) return Err("could not read store " + file_.string() + ": " + error.message());
    return options_.defaults;
  }
  (void)tighten_private_file(file_);  // an older version left it readable to others
  auto text = read_text_file(file_);
  if (!text) return Err("could not read " + file_.string() + ": " + text.error());
  OrderedJson parsed = OrderedJson::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return Err("store file " + file_.string() + " is not valid JSON");
  if (!parsed.is_object()) return Err("store file " + file_.string() + " does not hold a JSON object");
  return parsed;
}

Status KeyValueStore::save_locked() {
  auto text = to_pretty_json_text(entries_);
  if (!text) return Err("could not save store " + file_.string() + ": " + text.error());
  if (Status folder = ensure_private_folder(file_.parent_path()); !folder.ok()) {
    return Err("could not create " + file_.parent_path().string() + ": " + folder.error());
  }
  if (auto written = write_file_atomic(file_, *text + "\n", kPrivateFileMode); !written) {
    return Err("could not write " + file_.string() + ": " + written.error());
  }
  return {};
}

Status KeyValueStore::changed() { return options_.auto_save ? save_locked() : Status{}; }

Status KeyValueStore::set(const std::string& key, OrderedJson value) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[key] = std::move(value);
  return changed();
}

std::optional<OrderedJson> KeyValueStore::get(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

bool KeyValueStore::has(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.contains(key);
}

Result<bool> KeyValueStore::remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.erase(key) == 0) return false;
  auto saved = changed();
  if (!saved) return Err(saved.error());
  return true;
}

Status KeyValueStore::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_ = OrderedJson::object();
  return changed();
}

Status KeyValueStore::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_ = options_.defaults;
  return changed();
}

std::vector<std::string> KeyValueStore::keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& item : entries_.items()) out.push_back(item.key());
  return out;
}

std::vector<OrderedJson> KeyValueStore::values() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<OrderedJson> out;
  for (const auto& item : entries_.items()) out.push_back(item.value());
  return out;
}

OrderedJson KeyValueStore::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  OrderedJson out = OrderedJson::array();
  for (const auto& item : entries_.items()) out.push_back(OrderedJson::array({item.key(), item.value()}));
  return out;
}

std::size_t KeyValueStore::length() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

Status KeyValueStore::reload() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto content = read_file();
  if (!content) return Err(content.error());
  entries_ = std::move(content).value();
  return {};
}

Status KeyValueStore::save() {
  std::lock_guard<std::mutex> lock(mutex_);
  return save_locked();
}

}  // namespace quorvex::plugins::store
