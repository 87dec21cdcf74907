#include "llm/provider_key_store.h"

#include "support/private_json_file.h"
#include "support/text.h"

namespace quorvex::llm {

Result<ProviderKeys> ProviderKeyStore::load_locked() {
  auto document = read_private_json(file_);
  if (!document.ok()) return Err("Failed to read the provider keys: " + document.error());
  ProviderKeys keys;
  if (!document->is_object()) return keys;
  for (const auto& [name, value] : document->items()) {
    if (value.is_string() && !value.get<std::string>().empty()) keys[name] = value.get<std::string>();
  }
  return keys;
}

Status ProviderKeyStore::save_locked(const ProviderKeys& keys) {
  if (auto folder = ensure_private_folder(folder_); !folder.ok()) {
    return Err("Failed to create the provider key folder: " + folder.error());
  }
  Json document = Json::object();
  for (const auto& [name, value] : keys) document[name] = value;
  if (auto written = write_private_json(file_, document); !written.ok()) {
    return Err("Failed to write the provider keys: " + written.error());
  }
  return {};
}

Result<ProviderKeys> ProviderKeyStore::load() {
  std::lock_guard<std::mutex> lock(mutex_);
  return load_locked();
}

Status ProviderKeyStore::put(std::string_view name, const std::string& value) {
  const std::string key = trimmed(name);
  if (key.empty()) return Err(kProviderKeyNameRequired);
  std::lock_guard<std::mutex> lock(mutex_);
  auto keys = load_locked();
  if (!keys.ok()) return Err(keys);
  if (value.empty()) {
    if (keys->erase(key) == 0) return {};
  } else {
    (*keys)[key] = value;
  }
  return save_locked(*keys);
}

}  // namespace quorvex::llm
