#include "plugins/deep_link/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugins/deep_link/deep_link_urls.h"
#include "support/diag.h"
#include "support/json.h"
#include "support/private_files.h"

namespace quorvex::plugins::deep_link {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxMessageBytes = 256 * 1024;
constexpr int kExchangeTimeoutMs = 2000;
constexpr std::string_view kConfirmation = "ok\n";

std::string errno_text() { return std::strerror(errno); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return Err("the socket path is too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Waits until the descriptor is ready; false on time-out or error.
bool wait_ready(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  while (true) {
    const int n = ::poll(&entry, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

bool same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    if (!wait_ready(fd, POLLOUT, kExchangeTimeoutMs)) return false;
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer closes its side, at most `limit` bytes, each wait
// bounded. nullopt on error, time-out or an over-long message.
std::optional<std::string> read_to_end(int fd, std::size_t limit) {
  std::string data;
  char buffer[4096];
  while (true) {
    if (!wait_ready(fd, POLLIN, kExchangeTimeoutMs)) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    if (n == 0) return data;
    if (data.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

Result<Fd> connect_to(const fs::path& path) {
  auto address = socket_address(path);
  if (!address) return Err(address.error());
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Err("could not create a socket: " + errno_text());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
    return Err("could not connect to " + path.string() + ": " + errno_text());
  }
  return fd;
}

// The socket's folder: created for this user only; one that someone else
// owns is not used.
Status prepare_folder(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(folder, error))) {
    if (Status made = ensure_private_folder(folder); !made.ok()) {
      return Err("could not create " + folder.string() + ": " + made.error());
    }
  }
  struct stat info{};
  if (::lstat(folder.c_str(), &info) != 0) return Err("could not inspect " + folder.string() + ": " + errno_text());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return Err(folder.string() + " is not a folder owned by this user");
  }
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return Err("could not restrict " + folder.string() + ": " + errno_text());
  }
  return {};
}

std::vector<std::string> read_links(std::string_view message, const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  auto parsed = parse_json(message);
  if (!parsed || !parsed->is_object()) return links;
  auto urls = parsed->find("urls");
  if (urls == parsed->end() || !urls->is_array()) return links;
  for (const auto& url : *urls) {
    if (url.is_string() && is_deep_link(url.get_ref<const std::string&>(), schemes)) {
      links.push_back(url.get<std::string>());
    }
  }
  return links;
}

}  // namespace

struct DeepLinkListener::Impl {
  fs::path path;
  std::vector<std::string> schemes;
  DeepLinkHandler on_links;
  Fd listener;
  Fd wake_read, wake_write;  // a byte on this pipe stops the thread
  std::thread thread;
  dev_t device = 0;
  ino_t inode = 0;

  void run() {
    while (true) {
      pollfd entries[2] = {{listener.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
      const int n = ::poll(entries, 2, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        diag::line(diag::kDesktop, "deep-link listener stopped: " + errno_text());
        return;
      }
      if (entries[1].revents != 0) return;
      if ((entries[0].revents & POLLIN) == 0) continue;
      Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.get() < 0) continue;
      serve(client.get());
    }
  }

  void serve(int fd) {
    if (!same_user(fd)) {
      diag::line(diag::kDesktop, "deep-link listener refused a connection from another user");
      return;
    }
    auto message = read_to_end(fd, kMaxMessageBytes);
    if (!message) return;
    auto links = read_links(*message, schemes);
    send_all(fd, kConfirmation);
    if (!links.empty() && on_links) on_links(std::move(links));
  }
};

DeepLinkListener::DeepLinkListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<DeepLinkListener>> DeepLinkListener::start(fs::path socket_path,
                                                                  std::vector<std::string> schemes,
                                                                  DeepLinkHandler on_links) {
  auto address = socket_address(socket_path);
  if (!address) return Err(address.error());
  if (auto folder = prepare_folder(socket_path.parent_path()); !folder) return Err(folder.error());

  auto impl = std::make_unique<Impl>();
  impl->path = socket_path;
  impl->schemes = std::move(schemes);
  impl->on_links = std::move(on_links);
  impl->listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (impl->listener.get() < 0) return Err("could not create a socket: " + errno_text());

  auto bind_socket = [&] {
    return ::bind(impl->listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) == 0;
  };
  if (!bind_socket()) {
    if (errno != EADDRINUSE) return Err("could not listen at " + socket_path.string() + ": " + errno_text());
    if (connect_to(socket_path)) return Err("another instance is listening at " + socket_path.string());
    // Nobody answers: a socket left behind. Only a socket is ever removed.
    struct stat info{};
    if (::lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
      return Err(socket_path.string() + " exists and is not a socket");
    }
    ::unlink(socket_path.c_str());
    if (!bind_socket()) return Err("could not listen at " + socket_path.string() + ": " + errno_text());
  }
  ::chmod(socket_path.c_str(), 0600);
  struct stat info{};
  if (::stat(socket_path.c_str(), &info) == 0) {
    impl->device = info.st_dev;
    impl->inode = info.st_ino;
  }
  if (::listen(impl->listener.get(), 16) != 0) {
    ::unlink(socket_path.c_str());
    return Err("could not listen at " + socket_path.string() + ": " + errno_text());
  }
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::unlink(socket_path.c_str());
    return Err("could not create a pipe: " + errno_text());
  }
  impl->wake_read = Fd(pipe_fds[0]);
  impl->wake_write = Fd(pipe_fds[1]);
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<DeepLinkListener>(new DeepLinkListener(std::move(impl)));
}

DeepLinkListener::~DeepLinkListener() {
  const char stop = 1;
  (void)!::write(impl_->wake_write.get(), &stop, 1);
  if (impl_->thread.joinable()) impl_->thread.join();
  // Remove the socket only while it is still ours (a newer instance may have
  // replaced it).
  struct stat info{};
  if (::stat(impl_->path.c_str(), &info) == 0 && info.st_dev == impl_->device && info.st_ino == impl_->inode) {
    ::unlink(impl_->path.c_str());
  }
}

const fs::path& DeepLinkListener::socket_path() const { return impl_->path; }

bool send_deep_links(const fs::path& socket_path, const std::vector<std::string>& urls) {
  auto fd = connect_to(socket_path);
  if (!fd) return false;
  if (!same_user(fd->get())) return false;
  Json message = Json::object();
  message["urls"] = urls;
  auto text = to_json_text(message);
  if (!text) return false;
  if (!send_all(fd->get(), *text)) return false;
  ::shutdown(fd->get(), SHUT_WR);
  auto answer = read_to_end(fd->get(), 64);
  return answer && *answer == kConfirmation;
}

}  // namespace quorvex::plugins::deep_link
