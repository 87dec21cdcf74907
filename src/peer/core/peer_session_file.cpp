#include "peer/core/peer_session_file.h"

#include <system_error>

#include "ports/app_paths.h"
#include "support/files.h"
#include "support/private_files.h"

namespace quorvex::peer {

Result<std::filesystem::path> peer_session_path(const std::filesystem::path& config_folder) {
  auto folder = ports::known_folder(config_folder);
  if (!folder.ok()) return Err(folder.error());
  if (Status made = ensure_private_folder(*folder); !made.ok()) return Err(made.error());
  return *folder / kPeerSessionFileName;
}

OrderedJson peer_session_document(std::uint16_t port, const std::string& token) {
  OrderedJson document = OrderedJson::object();
  document["baseUrl"] = "http://127.0.0.1:" + std::to_string(port);
  document["port"] = port;
  document["token"] = token;
  document["version"] = 1;
  return document;
}

Status write_peer_session_file(const std::filesystem::path& config_folder, std::uint16_t port,
                               const std::string& token) {
  auto path = peer_session_path(config_folder);
  if (!path.ok()) return Err(path.error());
  auto text = to_pretty_json_text(peer_session_document(port, token));
  if (!text.ok()) return Err(text.error());
  // The token lets any local process drive the app: owner-only from the start.
  return write_file_atomic(*path, *text, kPrivateFileMode);
}

void remove_peer_session_file_if_owned(const std::filesystem::path& config_folder, const std::string& token) {
  if (token.empty() || config_folder.empty()) return;
  const std::filesystem::path path = config_folder / kPeerSessionFileName;
  auto text = read_text_file(path);
  if (!text.ok()) return;
  auto document = parse_json(*text);
  if (!document.ok() || !document->is_object()) return;
  const auto found = document->find("token");
  if (found == document->end() || !found->is_string() || found->get<std::string>() != token) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace quorvex::peer
