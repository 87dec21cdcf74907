#pragma once
// The credentials that MCP servers take from their environment (API keys, typically), kept per
// server id and variable name in `secrets.json` of the MCP setup folder: a JSON object from server
// id to an object from variable name to value, two-space indented.
//
// The values are the user's secrets. The file is written atomically with mode 0600 in a folder of
// mode 0700 (both enforced on every save); no value is ever returned to the window, written to a
// log or put into an error text (the file's parse errors, which quote the file, are never
// reported: a file that does not parse reads as holding nothing). Operations block on the file:
// call them on the blocking pool. One store object serialises its callers, so two stores of
// different servers never lose each other's change.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "mcp/mcp_connection.h"
#include "support/result.h"

namespace quorvex::mcp {

// server id -> (variable name -> value)
using McpSecrets = std::map<std::string, McpServerSecrets>;

inline constexpr const char* kSecretIdsRequired = "serverId and envKey are required.";
inline constexpr const char* kSecretValueRequired = "API key value is required.";

class McpSecretStore {
 public:
  // `setup_root`: the MCP setup folder (mcp_setup_root_dir).
  explicit McpSecretStore(std::filesystem::path setup_root)
      : root_(std::move(setup_root)), file_(root_ / "secrets.json") {}

  const std::filesystem::path& file() const { return file_; }

  // load_mcp_server_secrets: every stored value; empty when the file is missing or does not parse;
  // the read error when it cannot be read.
  Result<McpSecrets> load();
  // save_mcp_server_secrets: writes the whole map (creating the folder).
  Status save(const McpSecrets& secrets);

  // mcp_server_secrets: the values of the trimmed server id (empty for a blank or unknown id).
  Result<McpServerSecrets> server_secrets(std::string_view server_id);
  // store_mcp_server_secret: the value, as given, under the trimmed id and name. kSecretIdsRequired
  // when either is blank, kSecretValueRequired when the value is empty.
  Status store(std::string_view server_id, std::string_view env_key, const std::string& value);
  // clear_mcp_server_secrets: removes every value of the trimmed id; a blank id does nothing.
  Status clear(std::string_view server_id);
  // has_mcp_server_secret: whether a non-empty value is stored under the trimmed id and name; false
  // for a blank id or name.
  Result<bool> has(std::string_view server_id, std::string_view env_key);

 private:
  Result<McpSecrets> load_locked();
  Status save_locked(const McpSecrets& secrets);

  std::filesystem::path root_;
  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace quorvex::mcp
