#include "testing/local_socket_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvex::testing {

namespace {

// A listening socket at the address: `abstract` puts the name in the abstract namespace.
int listen_at(const std::string& name, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (name.size() + offset >= sizeof address.sun_path) throw std::runtime_error("socket name too long: " + name);
  std::memcpy(address.sun_path + offset, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
    const int failure = errno;
    ::close(fd);
    throw std::runtime_error("cannot listen at " + name + ": " + std::strerror(failure));
  }
  return fd;
}

}  // namespace

std::unique_ptr<LocalSocketServer> LocalSocketServer::at_path(const std::filesystem::path& path, std::string answer) {
  std::unique_ptr<LocalSocketServer> server(new LocalSocketServer(listen_at(path.string(), false), std::move(answer)));
  server->path_ = path;
  return server;
}

std::unique_ptr<LocalSocketServer> LocalSocketServer::abstract(const std::string& name, std::string answer) {
  return std::unique_ptr<LocalSocketServer>(new LocalSocketServer(listen_at(name, true), std::move(answer)));
}

LocalSocketServer::LocalSocketServer(int listener, std::string answer)
    : listener_(listener), stop_(::eventfd(0, EFD_CLOEXEC)), answer_(std::move(answer)) {
  thread_ = std::thread([this] { serve(); });
}

LocalSocketServer::~LocalSocketServer() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
  thread_.join();
  ::close(listener_);
  ::close(stop_);
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

void LocalSocketServer::serve() {
  for (;;) {
    pollfd watched[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    [[maybe_unused]] auto sent = ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(client);
    ++answered_;
  }
}

}  // namespace quorvex::testing
