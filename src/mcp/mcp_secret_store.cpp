#include "mcp/mcp_secret_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "mcp/private_folder.h"
#include "support/files.h"
#include "support/json.h"
#include "support/os_error.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

namespace fs = std::filesystem;

constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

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
  auto text = read_text_file(file_);
  if (!text.ok()) {
    if (text.error_kind() == ErrorKind::kNotFound) return McpSecrets{};
    return Err("Failed to read MCP secrets: " + text.error());
  }
  auto document = parse_json(*text);
  if (!document.ok()) return McpSecrets{};  // its message quotes the file: never passed on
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
  auto text = to_pretty_json_text(document);
  if (!text.ok()) return Err("Failed to write MCP secrets: a value is not valid UTF-8 text");
  if (auto written = write_file_atomic(file_, *text, kPrivateFile); !written.ok()) {
    return Err("Failed to write MCP secrets: " + written.error());
  }
  // A file written before these rules (or by hand) is made private as well.
  ::chmod(file_.c_str(), 0600);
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
