#include "llm/provider_key_store.h"

#include <sys/stat.h>

#include <system_error>

#include "support/files.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::llm {

namespace {

namespace fs = std::filesystem;

constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

Status ensure_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Err(error.message());
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) return Err(error.message());
  return {};
}

}  // namespace

Result<ProviderKeys> ProviderKeyStore::load_locked() {
  auto text = read_text_file(file_);
  if (!text.ok()) {
    if (text.error_kind() == ErrorKind::kNotFound) return ProviderKeys{};
    return Err("Failed to read the provider keys: " + text.error());
  }
  auto document = parse_json(*text);
  ProviderKeys keys;
  if (!document.ok() || !document->is_object()) return keys;  // a parse error quotes the file: never passed on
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
  auto text = to_pretty_json_text(document);
  if (!text.ok()) return Err("Failed to write the provider keys: a value is not valid UTF-8 text");
  if (auto written = write_file_atomic(file_, *text, kPrivateFile); !written.ok()) {
    return Err("Failed to write the provider keys: " + written.error());
  }
  // A file written by hand is made private as well.
  ::chmod(file_.c_str(), 0600);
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
