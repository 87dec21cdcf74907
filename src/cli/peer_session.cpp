#include "cli/peer_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "http/url_parts.h"
#include "support/text.h"

namespace quorvex::cli {
namespace {

// The ports the peer server binds when nothing moves it.
constexpr std::int64_t kFirstPeerPort = 17834;
constexpr std::int64_t kLastPeerPort = 17850;

// A session file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxSessionFileBytes = 64 * 1024;

std::string port_built_url(const Json& document) {
  const Json* port = find_member(document, "port");
  if (port == nullptr || !port->is_number_integer()) return {};
  const std::int64_t value = port->get<std::int64_t>();
  if (value < kFirstPeerPort || value > kLastPeerPort) return {};
  return "http://127.0.0.1:" + std::to_string(value);
}

// The address without a trailing "/" when it is a plain-http address of this
// computer with a port and no path; "" otherwise.
std::string loopback_base_url(std::string url) {
  if (!url.empty() && url.back() == '/') url.pop_back();
  const auto parts = http::split_url(url);
  if (!parts || parts->scheme != "http" || !parts->userinfo.empty() || !parts->path.empty() || parts->port.empty()) {
    return {};
  }
  const std::string& host = parts->host;
  if (host != "127.0.0.1" && host != "localhost" && host != "::1") return {};
  return url;
}

std::optional<std::string> read_owned_small_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && static_cast<std::size_t>(info.st_size) <= kMaxSessionFileBytes) {
    std::string bytes;
    char buffer[4096];
    bool failed = false;
    while (bytes.size() <= kMaxSessionFileBytes) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (!failed && bytes.size() <= kMaxSessionFileBytes) text = std::move(bytes);
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<PeerSession> peer_session_from_document(const Json& document) {
  PeerSession session;
  session.token = string_member(document, "token");
  std::string url = string_member(document, "baseUrl");
  if (url.empty()) url = string_member(document, "base_url");
  if (url.empty()) url = port_built_url(document);
  session.base_url = loopback_base_url(std::move(url));
  if (session.token.empty() || session.base_url.empty()) return std::nullopt;
  return session;
}

std::optional<PeerSession> read_peer_session(const std::filesystem::path& session_file) {
  if (session_file.empty()) return std::nullopt;
  const auto text = read_owned_small_file(session_file);
  if (!text) return std::nullopt;
  auto document = parse_json_within_depth(*text);
  if (!document.ok()) return std::nullopt;
  return peer_session_from_document(document->value);
}

}  // namespace quorvex::cli
