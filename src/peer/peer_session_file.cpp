#include "peer/peer_session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "app/data_dirs.h"

namespace quorvex::peer {
namespace {

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string random_suffix() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out += kHex[random() & 0x0F];
  return out;
}

Status write_private_file(const std::filesystem::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Err(errno_text(errno));
  std::size_t written = 0;
  Status status;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = Err(errno_text(errno));
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (status.ok() && ::fchmod(fd, 0600) != 0) status = Err(errno_text(errno));
  if (status.ok() && ::fsync(fd) != 0) status = Err(errno_text(errno));
  if (::close(fd) != 0 && status.ok()) status = Err(errno_text(errno));
  return status;
}

}  // namespace

Result<std::filesystem::path> peer_session_path() {
  auto folder = app::cli_config_dir();
  if (!folder.ok()) return Err(folder.error());
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return Err(error.message());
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

Status write_peer_session_file(std::uint16_t port, const std::string& token) {
  auto path = peer_session_path();
  if (!path.ok()) return Err(path.error());
  auto text = to_pretty_json_text(peer_session_document(port, token));
  if (!text.ok()) return Err(text.error());
  const std::filesystem::path temp = path->parent_path() / (".peer-session-" + random_suffix() + ".tmp");
  Status written = write_private_file(temp, *text);
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  if (::rename(temp.c_str(), path->c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return Err(errno_text(code));
  }
  return {};
}

void remove_peer_session_file_if_owned(const std::string& token) {
  if (token.empty()) return;
  auto folder = app::cli_config_dir();
  if (!folder.ok()) return;
  const std::filesystem::path path = *folder / kPeerSessionFileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  auto document = parse_json(text.str());
  if (!document.ok() || !document->is_object()) return;
  const auto found = document->find("token");
  if (found == document->end() || !found->is_string() || found->get<std::string>() != token) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace quorvex::peer
