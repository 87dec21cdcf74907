#include "net/quick_lane.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <boost/system/error_code.hpp>

namespace quorvex::net {

namespace {

// The most connections one round of the lane serves; more that are ready wait for the next round,
// which follows at once.
constexpr int kRoundConnections = 64;

}  // namespace

Result<std::shared_ptr<QuickLane>> QuickLane::open(runtime::Executor home) {
  const int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return Err(std::string("Could not make an epoll set: ") + std::strerror(errno));
  return std::shared_ptr<QuickLane>(new QuickLane(std::move(home), epoll_fd));
}

QuickLane::QuickLane(runtime::Executor home, int epoll_fd) : watch_(std::move(home), epoll_fd), epoll_fd_(epoll_fd) {}

QuickLane::~QuickLane() {
  boost::system::error_code ignored;
  watch_.close(ignored);
}

bool QuickLane::join(int fd, QuickLaneMember& member) {
  epoll_event watch{};
  watch.events = EPOLLIN;  // a close or a failure reads as readable too
  watch.data.ptr = &member;
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &watch) != 0) return false;
  ++members_;
  arm();
  return true;
}

void QuickLane::leave(int fd) {
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  if (members_ > 0) --members_;
}

void QuickLane::arm() {
  if (armed_ || members_ == 0 || !watch_.is_open()) return;
  armed_ = true;
  watch_.async_wait(boost::asio::posix::descriptor_base::wait_read,
                    [weak = weak_from_this()](const boost::system::error_code& error) {
                      auto lane = weak.lock();
                      if (!lane) return;
                      lane->armed_ = false;
                      if (error) return;  // closed
                      lane->serve_ready();
                      lane->arm();
                    });
}

void QuickLane::serve_ready() {
  std::array<epoll_event, kRoundConnections> ready{};
  const int count = ::epoll_wait(epoll_fd_, ready.data(), kRoundConnections, 0);
  if (count <= 0) return;
  round_began_ = Clock::now();
  // A member leaves only from its own turn here (or from a handler of the thread, which cannot run
  // meanwhile), so each one named is still in the lane when its turn comes.
  for (int i = 0; i < count; ++i) static_cast<QuickLaneMember*>(ready[i].data.ptr)->on_readable();
}

}  // namespace quorvex::net
