#include "mcp/mcp_secret_store.h"

#include "support/private_json_file.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

McpSecrets secrets_from(const Json& document) {
  McpSecrets secrets;
  if (!document.is_object()) return secrets;
  for (const auto& [server, values] : document.items()) {
    if (!values.is_object()) continue;
    McpServerSecrets& kept = secrets[server];
    for (const auto& [key, value] : values.items()) {
      if (value.is_string()) kept[key] = value.get<std::string>();
    }
  }
  return secrets;
}

}  // namespace

Result<McpSecrets> McpSecretStore::load_locked() {
  auto document = read_private_json(file_);
  if (!document.ok()) return Err("Failed to read MCP secrets: " + document.error());
  return secrets_from(*document);
}

Status McpSecretStore::save_locked(const McpSecrets& secrets) {
  if (auto folder = ensure_private_folder(root_); !folder.ok()) {
    return Err("Failed to create the MCP setup folder: " + folder.error());
  }
  Json document = Json::object();
  for (const auto& [server, values] : secrets) {
    Json kept = Json::object();
    for (const auto& [key, value] : values) kept[key] = value;
    document[server] = std::move(kept);
  }
  if (auto written = write_private_json(file_, document); !written.ok()) {
    return Err("Failed to write MCP secrets: " + written.error());
  }
  return {};
}

Result<McpSecrets> McpSecretStore::load() {
  std::lock_guard<std::mutex> lock(mutex_);
  return load_locked();
}

Status McpSecretStore::save(const McpSecrets& secrets) {
  std::lock_guard<std::mutex> lock(mutex_);
  return save_locked(secrets);
}

Result<McpServerSecrets> McpSecretStore::server_secrets(std::string_view server_id) {
  const std::string id = trimmed(server_id);
  if (id.empty()) return McpServerSecrets{};
  auto secrets = load();
  if (!secrets.ok()) return Err(secrets);
  auto found = secrets->find(id);
  if (found == secrets->end()) return McpServerSecrets{};
  return found->second;
}

Status McpSecretStore::store(std::string_view server_id, std::string_view env_key, const std::string& value) {
  const std::string id = trimmed(server_id);
  const std::string key = trimmed(env_key);
  if (id.empty() || key.empty()) return Err(kSecretIdsRequired);
  if (value.empty()) return Err(kSecretValueRequired);
  std::lock_guard<std::mutex> lock(mutex_);
  auto secrets = load_locked();
  if (!secrets.ok()) return Err(secrets);
  (*secrets)[id][key] = value;
  return save_locked(*secrets);
}

Status McpSecretStore::clear(std::string_view server_id) {
  const std::string id = trimmed(server_id);
  if (id.empty()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  auto secrets = load_locked();
  if (!secrets.ok()) return Err(secrets);
  secrets->erase(id);
  return save_locked(*secrets);
}

Result<bool> McpSecretStore::has(std::string_view server_id, std::string_view env_key) {
  const std::string id = trimmed(server_id);
  const std::string key = trimmed(env_key);
  if (id.empty() || key.empty()) return false;
  auto secrets = load();
  if (!secrets.ok()) return Err(secrets);
  auto server = secrets->find(id);
  if (server == secrets->end()) return false;
  auto value = server->second.find(key);
  return value != server->second.end() && !value->second.empty();
}

}  // namespace quorvex::mcp
